use faultline::Error;

#[derive(Error, Debug)]
#[error(transparent)]
pub enum ReadError {
    Io(std::io::Error),
    /// Both the cause and the path: too much for a transparent variant.
    Path(std::io::Error, String),
}

pub fn describe(e: &ReadError) -> String {
    e.to_string()
}
