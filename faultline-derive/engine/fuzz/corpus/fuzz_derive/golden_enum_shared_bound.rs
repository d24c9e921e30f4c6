enum Shared<T, U> {
    #[error("{0}")]
    A(T),
    #[error("again {0}")]
    B(T),
    #[error("{0:?} {1}")]
    C(U, T),
}
