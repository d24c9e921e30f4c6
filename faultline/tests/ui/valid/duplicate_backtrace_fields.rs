use faultline::Error;
use std::backtrace::Backtrace;

#[derive(Error, Debug)]
pub enum LoadError {
    #[error("cannot load")]
    Io {
        #[backtrace]
        first: Backtrace,
        #[backtrace]
        second: Backtrace,
    },
}

pub fn describe(e: &LoadError) -> String {
    e.to_string()
}
