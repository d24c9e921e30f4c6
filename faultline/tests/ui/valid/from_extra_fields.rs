use faultline::Error;

#[derive(Error, Debug)]
pub enum LoadError {
    #[error("cannot load")]
    Io(#[from] std::io::Error, String),
}

pub fn describe(e: &LoadError) -> String {
    e.to_string()
}
