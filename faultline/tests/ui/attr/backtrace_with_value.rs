use faultline::Error;
use std::backtrace::Backtrace;

#[derive(Error, Debug)]
#[error("cannot connect")]
pub struct ConnectError {
    #[backtrace = "captured"]
    trace: Backtrace,
}

pub fn describe(e: &ConnectError) -> String {
    e.to_string()
}
