use faultline::Error;
use std::panic::Location;

#[derive(Error, Debug)]
#[error("cannot connect")]
pub struct ConnectError {
    #[location = "caller"]
    at: &'static Location<'static>,
}

pub fn describe(e: &ConnectError) -> String {
    e.to_string()
}
