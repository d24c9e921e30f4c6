use faultline::Error;

// An unclosed placeholder is left as written for the compiler's own format-string diagnostics.
#[derive(Error, Debug)]
#[error("cannot open {path")]
pub struct OpenError {
    path: String,
}

fn main() {
    let _ = OpenError {
        path: String::new(),
    }
    .to_string();
}
