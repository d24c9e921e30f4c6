#[error("cannot load")]
pub struct LoadError(#[source] std::io::Error, #[source] std::fmt::Error);
