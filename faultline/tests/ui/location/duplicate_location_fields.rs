use faultline::Error;
use std::panic::Location;

#[derive(Error, Debug)]
pub enum LoadError {
    #[error("cannot load")]
    Io {
        #[from]
        cause: std::io::Error,
        #[location]
        first: &'static Location<'static>,
        #[location]
        second: &'static Location<'static>,
    },
}

pub fn describe(e: &LoadError) -> String {
    e.to_string()
}
