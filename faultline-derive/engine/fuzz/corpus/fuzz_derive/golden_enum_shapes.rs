enum Shapes {
    #[error("unit")]
    Unit,
    #[error("tuple")]
    Tuple(#[source] std::io::Error, u8),
    #[error("named")]
    Named { code: u8, source: std::io::Error },
}
