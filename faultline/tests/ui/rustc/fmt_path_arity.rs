// `fmt = path` is called with every field and the formatter; a function missing one is
// reported at the path.
use faultline::Error;
use std::fmt;

#[derive(Error, Debug)]
pub enum HttpError {
    #[error(fmt = render)]
    Status { code: u16, reason: &'static str },
}

fn render(code: &u16, f: &mut fmt::Formatter) -> fmt::Result {
    write!(f, "HTTP {code}")
}
