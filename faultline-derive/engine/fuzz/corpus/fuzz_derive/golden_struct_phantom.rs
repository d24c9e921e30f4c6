#[error("phantom")]
struct Phantom<T> {
    #[source]
    inner: std::io::Error,
    t: std::marker::PhantomData<T>,
}
