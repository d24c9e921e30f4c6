use faultline::Error;

#[derive(Error, Debug)]
#[error("code {}", .0u8)]
pub struct Code(u8);

pub fn describe(e: &Code) -> String {
    e.to_string()
}
