use faultline::Error;

#[derive(Error, Debug)]
#[error("cannot load")]
pub struct LoadError<'a> {
    #[source]
    io: &'a std::io::Error,
}

pub fn describe(e: &LoadError<'_>) -> String {
    e.to_string()
}
