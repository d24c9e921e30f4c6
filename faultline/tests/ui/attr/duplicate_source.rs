use faultline::Error;

#[derive(Error, Debug)]
#[error("cannot read the file")]
pub struct ReadError {
    #[source]
    #[source]
    cause: std::io::Error,
}

pub fn describe(e: &ReadError) -> String {
    e.to_string()
}
