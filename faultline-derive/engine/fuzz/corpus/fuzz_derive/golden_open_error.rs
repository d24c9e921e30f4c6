#[error("cannot open {path:?}")]
struct OpenError {
    path: String,
    #[source]
    cause: std::io::Error,
}
