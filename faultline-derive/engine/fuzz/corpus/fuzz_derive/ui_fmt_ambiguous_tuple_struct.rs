#[error("{0} of {}", .1 + 1)]
pub struct Count(u32, u32);
