use faultline::Error;
use std::backtrace::Backtrace;

#[derive(Error, Debug)]
#[error("cannot read the file")]
pub struct ReadError {
    #[backtrace]
    #[backtrace]
    trace: Backtrace,
}

pub fn describe(e: &ReadError) -> String {
    e.to_string()
}
