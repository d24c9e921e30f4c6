use faultline::Error;

#[derive(Error, Debug)]
pub enum LoadError {
    #[error("cannot load")]
    #[location]
    Io(#[from] std::io::Error),
}

pub fn describe(e: &LoadError) -> String {
    e.to_string()
}
