// The derive does not look at the type: the compiler reports a wrong one, once.
use faultline::Error;

#[derive(Error, Debug)]
#[error("cannot connect")]
pub struct ConnectError {
    #[from]
    cause: std::io::Error,
    #[location]
    at: String,
}

pub fn describe(e: &ConnectError) -> String {
    e.to_string()
}
