#[error = "a message"]
pub struct Assigned;
