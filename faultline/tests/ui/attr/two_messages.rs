use faultline::Error;

#[derive(Error, Debug)]
#[error("first message")]
#[error("second message: {}", 1)]
pub struct Twice;

pub fn describe(e: &Twice) -> String {
    e.to_string()
}
