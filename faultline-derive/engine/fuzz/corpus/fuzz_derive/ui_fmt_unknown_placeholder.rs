#[error("cannot open {pth}")]
pub struct OpenError {
    path: String,
}
