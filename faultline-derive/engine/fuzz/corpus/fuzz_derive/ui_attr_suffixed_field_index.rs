#[error("code {}", .0u8)]
pub struct Code(u8);
