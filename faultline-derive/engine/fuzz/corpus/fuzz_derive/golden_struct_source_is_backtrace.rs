#[error("inner")]
struct Both {
    #[source]
    #[backtrace]
    inner: Inner,
}
