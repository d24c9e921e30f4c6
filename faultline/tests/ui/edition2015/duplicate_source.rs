// edition: 2015
#[macro_use]
extern crate faultline;

#[derive(Error, Debug)]
#[error("read failed")]
pub struct ReadError {
    #[source]
    #[source]
    cause: std::io::Error,
}
