use faultline::Error;

pub fn render(_: &ReadError, f: &mut std::fmt::Formatter) -> std::fmt::Result {
    f.write_str("read error")
}

#[derive(Error, Debug)]
pub enum ReadError {
    #[error(fmt = render)]
    #[error("cannot read the file")]
    Io(std::io::Error),
}

pub fn describe(e: &ReadError) -> String {
    e.to_string()
}
