// edition: 2015
#[macro_use]
extern crate faultline;

#[derive(Error, Debug)]
#[error(message)]
pub struct Unquoted;
