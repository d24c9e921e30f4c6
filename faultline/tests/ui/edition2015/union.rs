// edition: 2015
#[macro_use]
extern crate faultline;

#[derive(Error)]
#[error("a union: {a}")]
pub union Bits {
    a: u32,
    b: f32,
}
