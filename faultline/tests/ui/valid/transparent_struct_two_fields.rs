use faultline::Error;

#[derive(Error, Debug)]
#[error(transparent)]
pub struct ReadError {
    cause: std::io::Error,
    path: String,
}

pub fn describe(e: &ReadError) -> String {
    e.to_string()
}
