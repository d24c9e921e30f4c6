// edition: 2015
// No `extern crate`: the derive is named by a path through the extern prelude.
#[derive(faultline::Error, Debug)]
#[error(transparent)]
pub struct ReadError {
    cause: std::io::Error,
    path: String,
}
