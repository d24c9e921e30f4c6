enum NoDisplay {
    #[error(transparent)]
    A(std::io::Error),
    B(std::fmt::Error),
}
