#[error("first message")]
#[error("second message: {}", 1)]
pub struct Twice;
