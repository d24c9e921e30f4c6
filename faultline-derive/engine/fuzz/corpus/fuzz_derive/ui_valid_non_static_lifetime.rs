#[error("cannot load")]
pub struct LoadError<'a> {
    #[source]
    io: &'a std::io::Error,
}
