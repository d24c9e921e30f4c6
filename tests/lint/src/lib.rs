//! Every feature of the derive once, in a crate that clippy checks with `clippy::all` and
//! `clippy::pedantic` as errors: whatever the generated code trips shows up here.
#![cfg_attr(feature = "backtrace", feature(error_generic_member_access))]

use std::error::Error as StdError;
use std::fmt;
use std::io;
use std::num::ParseIntError;
use std::path::PathBuf;

use faultline::Error;

/// A message with a field placeholder and a source.
#[derive(Error, Debug)]
#[error("cannot open {path:?}")]
pub struct Open {
    path: PathBuf,
    #[source]
    cause: io::Error,
}

/// Every formatting trait, a path shown with `{}`, an escaped brace.
#[derive(Error, Debug)]
#[error(
    "{path} {count:>3} {mode:o} {flags:#x} {flags:X} {bits:b} {ratio:e} {ratio:E} {ptr:p} {{}}"
)]
pub struct Formats<'a> {
    path: PathBuf,
    count: usize,
    mode: u32,
    flags: u8,
    bits: u8,
    ratio: f64,
    ptr: &'a u8,
}

/// Tuple fields by number.
#[derive(Error, Debug)]
#[error("read {0} of {1} bytes")]
pub struct ShortRead(pub usize, pub usize);

/// A unit struct with a plain message.
#[derive(Error, Debug)]
#[error("disconnected")]
pub struct Disconnected;

/// Explicit arguments with leading-dot references, a named argument, a raw identifier.
#[derive(Error, Debug)]
#[error("invalid {type}: {} ({n} bytes)", .value.trim(), n = .value.len())]
pub struct Invalid {
    r#type: &'static str,
    value: String,
}

/// A source by the field's name, optional.
#[derive(Error, Debug)]
#[error("request failed")]
pub struct Request {
    source: Option<Open>,
}

/// A boxed trait-object source.
#[derive(Error, Debug)]
#[error("plugin failed")]
pub struct Plugin(#[source] Box<dyn StdError + Send + Sync>);

/// An enum-level message, `#[from]` variants, a transparent variant, a unit variant.
#[derive(Error, Debug)]
#[error("configuration error")]
pub enum Config {
    Missing,
    #[error("not a number")]
    Parse(#[from] ParseIntError),
    #[error("line {line}: {message}")]
    Syntax {
        line: usize,
        message: String,
    },
    #[error(transparent)]
    Io(#[from] io::Error),
}

/// A transparent struct over a private enum.
#[derive(Error, Debug)]
#[error(transparent)]
pub struct Opaque(#[from] Config);

/// `#[from]` with a `#[location]` field: the conversion tracks its caller.
#[derive(Error, Debug)]
#[error("read failed at {at}")]
pub struct Located {
    #[from]
    cause: io::Error,
    #[location]
    at: &'static core::panic::Location<'static>,
}

/// `#[from]` into an optional field.
#[derive(Error, Debug)]
#[error("optional")]
pub struct Optional {
    #[from]
    cause: Option<ParseIntError>,
}

/// A formatter function for the enum, a message on one variant.
///
/// The function gets every field by reference, so pedantic's `trivially_copy_pass_by_ref`
/// would flag a small `Copy` field here: a lint on the user's function, not on generated code.
#[derive(Error, Debug)]
#[error(fmt = render)]
pub enum Http {
    Status {
        status: String,
        reason: String,
    },
    #[error("closed")]
    Closed,
}

fn render(status: &str, reason: &str, formatter: &mut fmt::Formatter) -> fmt::Result {
    write!(formatter, "HTTP {status} ({reason})")
}

/// Generic parameters with inferred bounds, a const parameter, a transparent generic variant.
#[derive(Error, Debug)]
pub enum Wrapped<E: fmt::Debug, const N: usize> {
    #[error("step {} of {N}", .step)]
    Step {
        step: usize,
        #[source]
        cause: E,
    },
    #[error(transparent)]
    Other(E),
}

/// Generic fields formatted with Display and Debug.
#[derive(Error, Debug)]
#[error("{key} = {value:?}")]
pub struct Pair<K, V> {
    key: K,
    value: V,
}

/// A lifetime parameter on a non-source field.
#[derive(Error, Debug)]
#[error("unexpected {found:?}")]
pub struct Unexpected<'a> {
    found: &'a str,
}

/// An enum without variants.
#[derive(Error, Debug)]
pub enum Never {}

/// A type without any message: the user writes `Display`.
#[derive(Error, Debug)]
pub struct Manual {
    source: io::Error,
}

impl fmt::Display for Manual {
    fn fmt(&self, formatter: &mut fmt::Formatter) -> fmt::Result {
        formatter.write_str("manual")
    }
}

/// A message that formats `self` with Debug.
#[derive(Error, Debug)]
#[error("state {self:?}")]
pub struct State {
    step: u8,
}

// On stable the derive's `provide` is dropped; with the feature it is checked too.
pub use backtraces::*;

mod backtraces {
    use std::backtrace::Backtrace;
    use std::io;

    use faultline::Error;

    /// A backtrace recognised by its type, captured by `From`.
    #[derive(Error, Debug)]
    #[error("query failed")]
    pub struct Query {
        #[from]
        cause: io::Error,
        backtrace: Backtrace,
    }

    /// A marked optional backtrace beside a source.
    #[derive(Error, Debug)]
    #[error("marked")]
    pub struct Marked {
        #[source]
        cause: Query,
        #[backtrace]
        trace: Option<Backtrace>,
    }

    /// The source's backtrace forwarded, in an enum.
    #[derive(Error, Debug)]
    pub enum Forwarded {
        #[error("query")]
        Query(
            #[from]
            #[backtrace]
            Query,
        ),
        #[error("own")]
        Own { backtrace: Backtrace },
    }
}
