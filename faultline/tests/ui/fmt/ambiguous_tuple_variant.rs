use faultline::Error;

#[derive(Error, Debug)]
pub enum Parse {
    #[error("line {1}: {}", "expected a digit")]
    Digit(String, usize),
    #[error("empty input")]
    Empty,
}

fn main() {
    let _ = Parse::Empty.to_string();
}
