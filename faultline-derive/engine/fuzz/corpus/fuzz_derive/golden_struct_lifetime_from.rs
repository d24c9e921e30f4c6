#[error("borrowed")]
struct Borrowed<'a> where 'a: 'static {
    #[from]
    cause: std::io::Error,
}
