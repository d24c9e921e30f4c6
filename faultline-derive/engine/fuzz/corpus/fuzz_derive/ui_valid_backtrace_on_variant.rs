pub enum ReadError {
    #[error("cannot read the file")]
    #[backtrace]
    Io(std::io::Error),
}
