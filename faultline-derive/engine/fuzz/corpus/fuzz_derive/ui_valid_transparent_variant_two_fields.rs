#[error(transparent)]
pub enum ReadError {
    Io(std::io::Error),
    /// Both the cause and the path: too much for a transparent variant.
    Path(std::io::Error, String),
}
