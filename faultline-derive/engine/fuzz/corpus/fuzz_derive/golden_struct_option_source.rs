#[error("maybe")]
struct Maybe<E> {
    #[source]
    src: Option<E>,
}
