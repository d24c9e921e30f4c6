pub enum Parse {
    #[error("line {1}: {}", "expected a digit")]
    Digit(String, usize),
    #[error("empty input")]
    Empty,
}
