use faultline::Error;

#[derive(Error, Debug)]
#[error(transparent)]
pub struct ReadError(#[source] std::io::Error);

pub fn describe(e: &ReadError) -> String {
    e.to_string()
}
