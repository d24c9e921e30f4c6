#[error("cannot read the file")]
pub struct ReadError {
    #[source]
    #[source]
    cause: std::io::Error,
}
