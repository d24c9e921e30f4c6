#[error(transparent)]
#[error(transparent)]
pub struct Wrapped(std::io::Error);
