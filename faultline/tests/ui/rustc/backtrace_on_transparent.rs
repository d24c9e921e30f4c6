// expect-errors: 2
// `#[backtrace]` on a transparent field without `#[from]`.
use faultline::Error;

#[derive(Error, Debug)]
#[error(transparent)]
pub struct Wrapper(#[backtrace] std::io::Error);
