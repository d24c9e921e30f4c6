// A transparent field must hold an error type.
use faultline::Error;

#[derive(Error, Debug)]
#[error(transparent)]
pub struct Opaque(String);
