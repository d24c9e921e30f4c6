use faultline::Error;

#[derive(Error, Debug)]
#[error(message)]
pub struct Unquoted;

pub fn describe(e: &Unquoted) -> String {
    e.to_string()
}
