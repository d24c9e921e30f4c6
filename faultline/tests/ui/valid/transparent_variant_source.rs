use faultline::Error;

#[derive(Error, Debug)]
pub enum ReadError {
    #[error(transparent)]
    Io {
        #[source]
        cause: std::io::Error,
    },
}

pub fn describe(e: &ReadError) -> String {
    e.to_string()
}
