#[error("a union: {a}")]
pub union Bits {
    a: u32,
    b: f32,
}
