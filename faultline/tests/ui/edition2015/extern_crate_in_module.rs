// edition: 2015
pub mod errors {
    extern crate faultline;

    use self::faultline::Error;

    #[derive(Error, Debug)]
    #[error(transparent)]
    pub struct ReadError {
        cause: ::std::io::Error,
        path: String,
    }
}
