use faultline::Error;

#[derive(Error, Debug)]
#[error = "a message"]
pub struct Assigned;

pub fn describe(e: &Assigned) -> String {
    e.to_string()
}
