use faultline::Error;
use std::panic::Location;

// The location and the backtrace are allowed beside the source; anything else is not.
#[derive(Error, Debug)]
#[error("cannot connect")]
pub struct ConnectError {
    #[from]
    cause: std::io::Error,
    #[location]
    at: &'static Location<'static>,
    attempts: u32,
}

pub fn describe(e: &ConnectError) -> String {
    e.to_string()
}
