#[error(message)]
pub struct Unquoted;
