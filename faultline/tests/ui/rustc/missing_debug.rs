// The error trait needs `Debug`; a type without it is reported at its name.
use faultline::Error;

#[derive(Error)]
#[error("bad payload")]
pub struct PayloadError {
    data: u8,
}
