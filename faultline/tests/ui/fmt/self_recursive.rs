// expect-errors: 0
// `{self}` formats the error with its own Display: it compiles, and the compiler warns about the
// recursion at the user's message.
use faultline::Error;

#[derive(Error, Debug)]
#[error("recursive {self}")]
pub struct SelfRecursive;

pub fn describe(e: &SelfRecursive) -> String {
    e.to_string()
}
