#[error("cannot read the file")]
#[from]
pub struct ReadError(std::io::Error);
