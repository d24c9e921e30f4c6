#[error("read failed at {location}")]
struct ReadError {
    #[from]
    cause: std::io::Error,
    #[location]
    location: &'static core::panic::Location<'static>,
}
