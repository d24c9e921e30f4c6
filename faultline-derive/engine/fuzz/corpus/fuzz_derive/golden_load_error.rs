enum LoadError {
    #[error("io")]
    Io(#[from] std::io::Error),
    #[error("missing {0}")]
    Missing(String),
    #[error(transparent)]
    Other(Box<dyn std::error::Error + Send + Sync>),
}
