use faultline::Error;
use std::panic::Location;

#[derive(Error, Debug)]
#[error(transparent)]
pub struct Opaque(#[location] &'static Location<'static>);

pub fn describe(e: &Opaque) -> String {
    e.to_string()
}
