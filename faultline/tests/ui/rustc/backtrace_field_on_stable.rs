// expect-errors: 3
// A backtrace field needs a nightly compiler with `error_generic_member_access`; on stable the
// generated `provide` is refused, and with `#[from]` the trait that forwards it is missing.
use faultline::Error;
use std::backtrace::Backtrace;

#[derive(Error, Debug)]
#[error("query failed")]
pub struct QueryError {
    #[from]
    cause: std::io::Error,
    backtrace: Backtrace,
}
