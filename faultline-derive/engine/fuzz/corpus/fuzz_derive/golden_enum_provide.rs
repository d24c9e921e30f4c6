enum Provide {
    #[error("a")]
    A { source: std::io::Error, backtrace: Backtrace },
    #[error("b")]
    B {
        #[source]
        #[backtrace]
        inner: Inner,
    },
    #[error("c")]
    C {
        #[source]
        inner: std::io::Error,
        #[backtrace]
        trace: Backtrace,
    },
    #[error("d")]
    D,
    #[error("e")]
    E {
        #[backtrace]
        trace: Option<Backtrace>,
    },
    #[error("f")]
    F(#[source] Option<Inner>, Backtrace),
}
