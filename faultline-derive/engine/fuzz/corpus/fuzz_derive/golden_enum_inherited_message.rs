#[error("failed with {0}")]
enum Inherited {
    First(u8),
    Second(String),
    #[error("its own")]
    Own,
}
