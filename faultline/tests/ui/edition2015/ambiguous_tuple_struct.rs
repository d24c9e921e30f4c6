// edition: 2015
#[macro_use]
extern crate faultline;

// `{0}` could mean the first field or the first positional argument.
#[derive(Error, Debug)]
#[error("{0} of {}", .1 + 1)]
pub struct Count(u32, u32);
