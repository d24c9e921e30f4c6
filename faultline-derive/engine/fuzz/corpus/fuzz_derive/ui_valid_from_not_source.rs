#[error("cannot load")]
pub struct LoadError {
    #[from]
    io: std::io::Error,
    #[source]
    fmt: std::fmt::Error,
}
