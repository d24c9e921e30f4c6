use faultline::Error;

pub fn render(_: &Status, f: &mut std::fmt::Formatter) -> std::fmt::Result {
    f.write_str("status")
}

#[derive(Error, Debug)]
pub enum Status {
    #[error(fmt render)]
    Down,
}

pub fn describe(e: &Status) -> String {
    e.to_string()
}
