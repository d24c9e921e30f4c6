#[error("cannot read the file")]
pub struct ReadError {
    #[backtrace]
    #[backtrace]
    trace: Backtrace,
}
