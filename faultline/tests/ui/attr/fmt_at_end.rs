use faultline::Error;

#[derive(Error, Debug)]
pub enum Status {
    #[error(fmt)]
    Down,
}

pub fn describe(e: &Status) -> String {
    e.to_string()
}
