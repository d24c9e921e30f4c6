#[no_implicit_prelude]
pub mod errors {
    use ::faultline::Error;

    #[derive(Error)]
    #[error(transparent)]
    pub struct ReadError {
        cause: ::std::io::Error,
        path: ::std::string::String,
    }
}
