#[source]
#[error("cannot read the file")]
pub struct ReadError(std::io::Error);
