#[error("cannot read the file")]
pub struct ReadError {
    #[error("the path")]
    path: String,
}
