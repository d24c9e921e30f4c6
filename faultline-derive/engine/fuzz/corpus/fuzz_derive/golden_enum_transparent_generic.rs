enum Generic<T> {
    #[error(transparent)]
    A(T),
    #[error("plain")]
    B,
}
