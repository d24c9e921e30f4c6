pub enum ReadError {
    #[error("the file does not exist")]
    NotFound,
    PermissionDenied { user: String },
}
