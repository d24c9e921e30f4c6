#[error("maybe")]
struct MaybeFrom {
    #[from]
    cause: Option<std::io::Error>,
    backtrace: std::backtrace::Backtrace,
}
