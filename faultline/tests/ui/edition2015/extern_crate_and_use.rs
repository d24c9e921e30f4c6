// edition: 2015
extern crate faultline;

use faultline::Error;

#[derive(Error, Debug)]
#[error(transparent)]
pub struct ReadError {
    cause: std::io::Error,
    path: String,
}
