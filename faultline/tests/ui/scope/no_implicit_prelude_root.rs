// The error and the stubs name nothing through the prelude.
#![no_implicit_prelude]

use ::faultline::Error;

#[derive(Error)]
#[error(transparent)]
pub struct ReadError {
    cause: ::std::io::Error,
    path: ::std::string::String,
}
