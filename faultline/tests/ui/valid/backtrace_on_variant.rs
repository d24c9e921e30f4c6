use faultline::Error;

#[derive(Error, Debug)]
pub enum ReadError {
    #[error("cannot read the file")]
    #[backtrace]
    Io(std::io::Error),
}

pub fn describe(e: &ReadError) -> String {
    e.to_string()
}
