#[error("u")]
union U {
    a: u8,
}
