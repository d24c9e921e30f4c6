// A `fmt = path` function whose parameter type differs from the field's is reported at the field.
use faultline::Error;
use std::fmt;

#[derive(Error, Debug)]
pub enum HttpError {
    #[error(fmt = render)]
    Status { code: u16, reason: &'static str },
}

fn render(code: &u32, reason: &&'static str, f: &mut fmt::Formatter) -> fmt::Result {
    write!(f, "HTTP {code} {reason}")
}
