pub enum LoadError {
    #[error("cannot load")]
    Io {
        #[backtrace]
        first: Backtrace,
        #[backtrace]
        second: Backtrace,
    },
}
