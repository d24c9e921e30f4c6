#[error("traced")]
struct Traced {
    source: std::io::Error,
    backtrace: std::backtrace::Backtrace,
}
