use faultline::Error;

#[derive(Error, Debug)]
#[source]
#[error("cannot read the file")]
pub struct ReadError(std::io::Error);

pub fn describe(e: &ReadError) -> String {
    e.to_string()
}
