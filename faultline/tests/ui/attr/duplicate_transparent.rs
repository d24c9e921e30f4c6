use faultline::Error;

#[derive(Error, Debug)]
#[error(transparent)]
#[error(transparent)]
pub struct Wrapped(std::io::Error);

pub fn describe(e: &Wrapped) -> String {
    e.to_string()
}
