#[error("raw")]
struct r#Type {
    #[from]
    r#type: std::io::Error,
}
