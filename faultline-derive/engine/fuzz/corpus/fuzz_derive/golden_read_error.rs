#[error("read failed")]
struct ReadError {
    #[from]
    cause: std::io::Error,
}
