#[error(transparent)]
pub struct ReadError(#[source] std::io::Error);
