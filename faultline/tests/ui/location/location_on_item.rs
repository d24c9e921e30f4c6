use faultline::Error;

#[derive(Error, Debug)]
#[error("cannot connect")]
#[location]
pub struct ConnectError {
    #[from]
    cause: std::io::Error,
}

pub fn describe(e: &ConnectError) -> String {
    e.to_string()
}
