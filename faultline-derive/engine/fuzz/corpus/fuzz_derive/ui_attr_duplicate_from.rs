pub enum ConfigError {
    #[error("cannot read the configuration")]
    Read(
        #[from]
        #[from]
        std::io::Error,
    ),
}
