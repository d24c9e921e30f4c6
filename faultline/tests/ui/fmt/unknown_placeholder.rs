use faultline::Error;

// A name that is no field reaches the formatting macro unchanged, so the compiler reports it.
#[derive(Error, Debug)]
#[error("cannot open {pth}")]
pub struct OpenError {
    path: String,
}

fn main() {
    let _ = OpenError {
        path: String::new(),
    }
    .to_string();
}
