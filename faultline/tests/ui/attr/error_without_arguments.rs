use faultline::Error;

#[derive(Error, Debug)]
#[error]
pub struct Bare;

pub fn describe(e: &Bare) -> String {
    e.to_string()
}
