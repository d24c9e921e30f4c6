#[error]
pub struct Bare;
