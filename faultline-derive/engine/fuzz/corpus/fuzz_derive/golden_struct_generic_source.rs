#[error("wrapped")]
struct Wrapped<T> {
    #[source]
    inner: T,
}
