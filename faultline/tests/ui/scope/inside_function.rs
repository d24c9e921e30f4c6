use faultline::Error;

pub fn load() -> String {
    #[derive(Error, Debug)]
    #[error(transparent)]
    struct ReadError {
        cause: std::io::Error,
        path: String,
    }
    String::new()
}
