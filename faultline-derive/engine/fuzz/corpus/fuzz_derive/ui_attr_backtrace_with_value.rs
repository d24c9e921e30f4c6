#[error("cannot connect")]
pub struct ConnectError {
    #[backtrace = "captured"]
    trace: Backtrace,
}
