use faultline::Error;

pub fn render(_: &ReadError, f: &mut std::fmt::Formatter) -> std::fmt::Result {
    f.write_str("read error")
}

#[derive(Error, Debug)]
#[error(fmt = render)]
pub struct ReadError;

pub fn describe(e: &ReadError) -> String {
    e.to_string()
}
