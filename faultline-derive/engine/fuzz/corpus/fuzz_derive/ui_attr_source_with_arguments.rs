#[error("cannot connect")]
pub struct ConnectError {
    #[source(io)]
    cause: std::io::Error,
}
