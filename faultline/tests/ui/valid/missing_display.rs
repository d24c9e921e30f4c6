use faultline::Error;

#[derive(Error, Debug)]
pub enum ReadError {
    #[error("the file does not exist")]
    NotFound,
    PermissionDenied { user: String },
}

pub fn describe(e: &ReadError) -> String {
    e.to_string()
}
