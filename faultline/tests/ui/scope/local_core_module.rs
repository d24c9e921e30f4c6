// A module named `core` does not capture the paths the derive writes.
use faultline::Error;

pub mod core {}

#[derive(Error, Debug)]
#[error(transparent)]
pub struct ReadError {
    cause: std::io::Error,
    path: String,
}
