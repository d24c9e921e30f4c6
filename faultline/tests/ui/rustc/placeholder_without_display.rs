// A placeholder formats its field with Display; a type without it is reported by rustc.
use faultline::Error;

#[derive(Error, Debug)]
#[error("bad payload {data}")]
pub struct PayloadError {
    data: Vec<u8>,
}
