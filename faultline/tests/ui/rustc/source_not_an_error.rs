// A source field must hold an error type.
use faultline::Error;

#[derive(Error, Debug)]
#[error("load failed")]
pub struct LoadError {
    #[source]
    cause: String,
}
