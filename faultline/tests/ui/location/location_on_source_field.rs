use faultline::Error;
use std::panic::Location;

// A field named `source` is the source without any attribute.
#[derive(Error, Debug)]
#[error("cannot connect")]
pub struct ConnectError {
    #[location]
    source: &'static Location<'static>,
}

pub fn describe(e: &ConnectError) -> String {
    e.to_string()
}
