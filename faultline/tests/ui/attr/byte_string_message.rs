use faultline::Error;

#[derive(Error, Debug)]
#[error(b"bytes are not a message")]
pub struct Bytes;

pub fn describe(e: &Bytes) -> String {
    e.to_string()
}
