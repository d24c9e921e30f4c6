use faultline::Error;

#[derive(Error, Debug)]
#[error(transparent)]
#[error("cannot read the file")]
pub struct ReadError(std::io::Error);

pub fn describe(e: &ReadError) -> String {
    e.to_string()
}
