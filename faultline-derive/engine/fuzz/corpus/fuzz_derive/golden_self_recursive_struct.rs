#[error("recursive {self}")]
struct Loop;
