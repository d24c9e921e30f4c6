use faultline::Error;

#[derive(Error, Debug)]
#[error("cannot load")]
pub struct LoadError {
    #[from]
    io: std::io::Error,
    #[from]
    fmt: std::fmt::Error,
}

pub fn describe(e: &LoadError) -> String {
    e.to_string()
}
