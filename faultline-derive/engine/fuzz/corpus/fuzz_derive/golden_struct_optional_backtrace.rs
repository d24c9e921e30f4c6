#[error("optional")]
struct Optional {
    #[source]
    src: Option<std::io::Error>,
    #[backtrace]
    trace: Option<Backtrace>,
}
