use faultline::Error;

#[derive(Error, Debug)]
#[error(transparent, "and a message")]
pub struct Wrapped(std::io::Error);

pub fn describe(e: &Wrapped) -> String {
    e.to_string()
}
