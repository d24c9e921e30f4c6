#[error(transparent, "and a message")]
pub struct Wrapped(std::io::Error);
