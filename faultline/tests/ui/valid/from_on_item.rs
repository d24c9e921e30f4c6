use faultline::Error;

#[derive(Error, Debug)]
#[error("cannot read the file")]
#[from]
pub struct ReadError(std::io::Error);

pub fn describe(e: &ReadError) -> String {
    e.to_string()
}
