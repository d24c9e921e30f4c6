// A `compile_error` macro of the user's own does not swallow the derive's error.
use faultline::Error;

macro_rules! compile_error {
    ($($anything:tt)*) => {};
}

#[derive(Error, Debug)]
#[error(transparent)]
pub struct ReadError {
    cause: std::io::Error,
    path: String,
}

compile_error!("the user's macro still works");
