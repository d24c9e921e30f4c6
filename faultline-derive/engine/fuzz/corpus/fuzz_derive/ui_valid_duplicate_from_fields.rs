#[error("cannot load")]
pub struct LoadError {
    #[from]
    io: std::io::Error,
    #[from]
    fmt: std::fmt::Error,
}
