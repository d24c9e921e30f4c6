use faultline::Error;

#[derive(Error, Debug)]
#[error()]
pub struct Empty;

pub fn describe(e: &Empty) -> String {
    e.to_string()
}
