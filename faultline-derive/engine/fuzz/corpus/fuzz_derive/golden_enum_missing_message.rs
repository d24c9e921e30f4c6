enum Missing<T> where T: Clone {
    #[error("a")]
    A(T),
    B,
}
