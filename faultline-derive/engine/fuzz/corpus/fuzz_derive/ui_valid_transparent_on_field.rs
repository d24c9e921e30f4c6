#[error("cannot load")]
pub struct LoadError {
    #[error(transparent)]
    io: std::io::Error,
}
