#[error("trace")]
struct OnlyTrace {
    backtrace: Backtrace,
}
