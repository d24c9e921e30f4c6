use faultline::Error;

#[derive(Error, Debug)]
#[error("code {}", .4294967296)]
pub struct Code(u8);

pub fn describe(e: &Code) -> String {
    e.to_string()
}
