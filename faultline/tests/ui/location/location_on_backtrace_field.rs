use faultline::Error;
use std::backtrace::Backtrace;

#[derive(Error, Debug)]
pub enum LoadError {
    #[error("cannot load")]
    Io {
        #[from]
        cause: std::io::Error,
        #[location]
        trace: Backtrace,
    },
}

pub fn describe(e: &LoadError) -> String {
    e.to_string()
}
