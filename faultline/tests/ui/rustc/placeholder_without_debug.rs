// `{field:?}` formats its field with Debug inside the formatting macro, whose own note remains.
use faultline::Error;
use std::fmt;

pub struct Opaque;

#[derive(Error)]
#[error("bad payload {data:?}")]
pub struct PayloadError {
    data: Opaque,
}

impl fmt::Debug for PayloadError {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
        f.write_str("PayloadError")
    }
}
