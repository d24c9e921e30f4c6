use faultline::Error;

#[derive(Error, Debug)]
#[error("cannot connect")]
pub struct ConnectError {
    #[from]
    #[location]
    cause: std::io::Error,
}

pub fn describe(e: &ConnectError) -> String {
    e.to_string()
}
