pub enum LoadError {
    #[error("cannot load")]
    Io(#[from] std::io::Error, String),
}
