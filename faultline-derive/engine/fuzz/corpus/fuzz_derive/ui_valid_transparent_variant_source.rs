pub enum ReadError {
    #[error(transparent)]
    Io {
        #[source]
        cause: std::io::Error,
    },
}
