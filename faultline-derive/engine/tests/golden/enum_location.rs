enum LoadError<'a> {
    #[error("io")]
    Io(#[from] std::io::Error, #[location] &'static std::panic::Location<'static>),
    #[error("parse at {at}")]
    Parse {
        #[from]
        source: std::num::ParseIntError,
        backtrace: std::backtrace::Backtrace,
        #[location]
        at: &'static Location<'static>,
    },
    #[error("missing {name} at {at}")]
    Missing {
        name: &'a str,
        #[location]
        at: &'static Location<'static>,
    },
}
