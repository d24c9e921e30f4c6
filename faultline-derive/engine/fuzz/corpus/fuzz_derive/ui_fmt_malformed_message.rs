#[error("cannot open {path")]
pub struct OpenError {
    path: String,
}
