#![no_std]

use faultline::Error;

#[derive(Error, Debug)]
#[error(transparent)]
pub struct ParseError {
    cause: core::fmt::Error,
    line: usize,
}
