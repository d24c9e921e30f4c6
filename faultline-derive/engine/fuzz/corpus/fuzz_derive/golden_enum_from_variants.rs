enum Conv<'a> {
    #[error("io")]
    Io {
        #[from]
        source: std::io::Error,
        backtrace: Backtrace,
    },
    #[error("fmt")]
    Fmt(#[from] std::fmt::Error),
    #[error("text")]
    Text(&'a str),
}
