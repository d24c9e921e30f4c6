use faultline::Error;

#[derive(Error, Debug)]
#[error("cannot load")]
pub struct LoadError(#[source] std::io::Error, #[source] std::fmt::Error);

pub fn describe(e: &LoadError) -> String {
    e.to_string()
}
