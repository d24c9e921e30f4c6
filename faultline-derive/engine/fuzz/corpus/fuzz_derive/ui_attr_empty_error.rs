#[error()]
pub struct Empty;
