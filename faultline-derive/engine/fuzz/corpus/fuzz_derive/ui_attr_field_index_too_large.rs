#[error("code {}", .4294967296)]
pub struct Code(u8);
