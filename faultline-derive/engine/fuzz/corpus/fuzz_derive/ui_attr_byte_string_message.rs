#[error(b"bytes are not a message")]
pub struct Bytes;
