#[error(transparent)]
pub struct ReadError {
    cause: std::io::Error,
    path: String,
}
