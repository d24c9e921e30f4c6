use faultline::Error;

#[derive(Error, Debug)]
#[error("cannot read the file")]
pub struct ReadError {
    #[error("the path")]
    path: String,
}

pub fn describe(e: &ReadError) -> String {
    e.to_string()
}
