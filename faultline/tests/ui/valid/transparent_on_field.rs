use faultline::Error;

#[derive(Error, Debug)]
#[error("cannot load")]
pub struct LoadError {
    #[error(transparent)]
    io: std::io::Error,
}

pub fn describe(e: &LoadError) -> String {
    e.to_string()
}
