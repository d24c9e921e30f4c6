// edition: 2015
#[macro_use]
extern crate faultline;

#[derive(Error, Debug)]
#[error(transparent)]
pub struct Two(std::io::Error, u8);
