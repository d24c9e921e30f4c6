//! `#[derive(Error)]` for Rust error types.
//!
//! Write the message beside the type, mark the error underneath, and the derive implements
//! [`std::error::Error`], [`Display`](core::fmt::Display) and [`From`] for you. The derived code
//! is what you would write by hand; nothing of `faultline` appears in your public API.
//!
//! ```
//! use std::error::Error as _;
//! use std::io;
//! use std::path::PathBuf;
//!
//! use faultline::Error;
//!
//! #[derive(Error, Debug)]
//! pub enum ConfigError {
//!     #[error("cannot read {path:?}")]
//!     Read {
//!         path: PathBuf,
//!         #[source]
//!         cause: io::Error,
//!     },
//!     #[error("line {line}: expected `key = value`, found {found:?}")]
//!     Syntax { line: usize, found: String },
//!     #[error("missing required key `{0}`")]
//!     Missing(&'static str),
//!     #[error(transparent)]
//!     Io(#[from] io::Error),
//! }
//!
//! fn load(path: &str) -> Result<String, ConfigError> {
//!     let text = std::fs::read_to_string(path).map_err(|cause| ConfigError::Read {
//!         path: path.into(),
//!         cause,
//!     })?;
//!     if !text.contains('=') {
//!         return Err(ConfigError::Syntax { line: 1, found: text });
//!     }
//!     Ok(text)
//! }
//!
//! let error = load("/nonexistent/app.toml").unwrap_err();
//! assert_eq!(error.to_string(), r#"cannot read "/nonexistent/app.toml""#);
//! assert!(error.source().is_some());
//!
//! let error = ConfigError::Missing("port");
//! assert_eq!(error.to_string(), "missing required key `port`");
//!
//! let error: ConfigError = io::Error::new(io::ErrorKind::Other, "disk on fire").into();
//! assert_eq!(error.to_string(), "disk on fire");
//! ```
//!
//! The derive works on structs (named, tuple and unit) and enums; unions are rejected. Each
//! attribute is described below, then the compile errors you can meet and how to fix them.
//!
//! # Messages: `#[error("...")]`
//!
//! The attribute on a struct or an enum variant gives the `Display` text. It takes the same
//! format string as [`format!`](https://doc.rust-lang.org/std/macro.format.html), in which a placeholder may name a field directly:
//!
//! | placeholder | formats |
//! |---|---|
//! | `{name}`, `{0}` | the named field `name`, the tuple field `0`, with `Display` |
//! | `{name:?}`, `{0:#?}` | the field with `Debug` (any format spec works: `{len:>8}`, `{0:.3}`) |
//! | `{code:x}`, `{code:#X}`, `{bits:b}`, `{mode:o}`, `{ratio:e}`, `{ratio:E}` | the hex, binary, octal and exponent traits |
//! | `{ptr:p}` | the field's own pointer (`Pointer`) |
//! | `{{`, `}}` | a literal brace |
//! | `{}`, `{:?}`, `{name}` with `name = ...` | explicit arguments after the string (below) |
//!
//! A `Path` or `PathBuf` field works with a plain `{path}`: it is shown with
//! [`Path::display`](std::path::Path::display). A message without any placeholder is written
//! with `write_str`, without the formatting machinery.
//!
//! ```
//! use faultline::Error;
//! use std::path::PathBuf;
//!
//! #[derive(Error, Debug)]
//! #[error("{path}: bad header {code:#06x} at {offset:>4} ({name:?})")]
//! pub struct HeaderError {
//!     path: PathBuf,
//!     code: u16,
//!     offset: u32,
//!     name: String,
//! }
//!
//! #[derive(Error, Debug)]
//! #[error("read {0} of {1} bytes; {{retry}}")]
//! pub struct ShortRead(usize, usize);
//!
//! let error = HeaderError { path: "a.bin".into(), code: 0xbe, offset: 12, name: "x".into() };
//! assert_eq!(error.to_string(), r#"a.bin: bad header 0x00be at   12 ("x")"#);
//! assert_eq!(ShortRead(3, 8).to_string(), "read 3 of 8 bytes; {retry}");
//! ```
//!
//! ## Explicit arguments and leading-dot references
//!
//! After the string, arguments are passed on to the formatting macro as they are. Inside them a
//! field is written with a leading dot: `.name` for a named field, `.0` for a tuple field, and
//! any expression can follow (`.items.len()`, `.0.kind()`). Named arguments take precedence over
//! fields of the same name.
//!
//! ```
//! use faultline::Error;
//!
//! #[derive(Error, Debug)]
//! pub enum BatchError {
//!     #[error("{} of {} jobs failed", .failed.len(), .total)]
//!     Failed { failed: Vec<u32>, total: usize },
//!     #[error("job {1} timed out after {secs}s", secs = .0.as_secs())]
//!     Timeout(std::time::Duration, u32),
//!     #[error("limit {limit} reached", limit = LIMIT)]
//!     Limit,
//! }
//!
//! const LIMIT: usize = 64;
//!
//! let error = BatchError::Failed { failed: vec![3, 9], total: 10 };
//! assert_eq!(error.to_string(), "2 of 10 jobs failed");
//! let error = BatchError::Timeout(std::time::Duration::from_secs(30), 7);
//! assert_eq!(error.to_string(), "job 7 timed out after 30s");
//! assert_eq!(BatchError::Limit.to_string(), "limit 64 reached");
//! ```
//!
//! In a tuple struct or tuple variant that also has positional arguments, `{0}` would be
//! ambiguous (the field or the first argument?), so it is rejected: name the argument instead.
//!
//! On an enum, an `#[error(...)]` on the enum itself is the message of every variant that has
//! none of its own. An enum either gives every variant a message (or `transparent`, or `fmt`),
//! or none at all; a type without any message gets no `Display` impl, so you write your own.
//!
//! # Sources: `#[source]` and the field named `source`
//!
//! [`Error::source`](std::error::Error::source) returns the field marked `#[source]`, or else
//! the field named `source`. The field's type must be an error type with no borrowed lifetime
//! (`'static`); `Option<E>` gives `None` when empty, and `Box<dyn Error + Send + Sync>` works too.
//!
//! ```
//! use std::error::Error as _;
//! use faultline::Error;
//!
//! #[derive(Error, Debug)]
//! #[error("cannot connect to {host}")]
//! pub struct ConnectError {
//!     host: String,
//!     #[source]
//!     cause: std::io::Error,
//! }
//!
//! #[derive(Error, Debug)]
//! #[error("request failed")]
//! pub struct RequestError {
//!     source: Option<ConnectError>, // a source by its name
//! }
//!
//! #[derive(Error, Debug)]
//! #[error("plugin failed")]
//! pub struct PluginError(#[source] Box<dyn std::error::Error + Send + Sync>);
//!
//! let connect = ConnectError {
//!     host: "db".into(),
//!     cause: std::io::Error::new(std::io::ErrorKind::Other, "refused"),
//! };
//! let request = RequestError { source: Some(connect) };
//! let mut chain = vec![request.to_string()];
//! let mut next = request.source();
//! while let Some(error) = next {
//!     chain.push(error.to_string());
//!     next = error.source();
//! }
//! assert_eq!(chain, ["request failed", "cannot connect to db", "refused"]);
//! assert!(RequestError { source: None }.source().is_none());
//! assert_eq!(PluginError("bad".into()).source().unwrap().to_string(), "bad");
//! ```
//!
//! # Conversions: `#[from]`
//!
//! `#[from]` on a field generates `impl From<FieldType> for YourError`, so `?` converts for you.
//! The field is also the source, so `#[source]` is implied. The struct or variant may hold no
//! other fields, except a backtrace, which the conversion captures, and a
//! [`#[location]`](#where-it-happened-location) field, which it fills. An `Option<E>` field gives
//! `From<E>`, storing `Some`.
//!
//! ```
//! use faultline::Error;
//! use std::num::ParseIntError;
//!
//! #[derive(Error, Debug)]
//! pub enum PortError {
//!     #[error("not a number")]
//!     Parse(#[from] ParseIntError),
//!     #[error("port {0} is reserved")]
//!     Reserved(u16),
//! }
//!
//! fn parse_port(text: &str) -> Result<u16, PortError> {
//!     let port: u16 = text.parse()?; // ParseIntError -> PortError
//!     if port < 1024 {
//!         return Err(PortError::Reserved(port));
//!     }
//!     Ok(port)
//! }
//!
//! assert_eq!(parse_port("8080").unwrap(), 8080);
//! assert_eq!(parse_port("x").unwrap_err().to_string(), "not a number");
//! assert_eq!(parse_port("80").unwrap_err().to_string(), "port 80 is reserved");
//! ```
//!
//! # Backtraces: `#[backtrace]`
//!
//! A field of type `Backtrace` (the last path segment is what counts, also in `Option<Backtrace>`)
//! or any field marked `#[backtrace]` is offered through `Error::provide`, where
//! `std::error::request_ref::<Backtrace>(&error)` finds it; a `#[from]` conversion fills it with
//! `Backtrace::capture()`. `#[backtrace]` on the source field forwards the request to the
//! source instead, so the innermost backtrace is found.
//!
//! What works where:
//!
//! | compiler | a backtrace field | `Error::provide` |
//! |---|---|---|
//! | stable (Rust 1.65 or newer) | compiles; `From` captures it, and it is yours to read and print | not generated: the type offers nothing through it |
//! | nightly, or stable with `RUSTC_BOOTSTRAP=1` | the same | generated, and the crate that derives needs `#![feature(error_generic_member_access)]` |
//! | Rust 1.63 and 1.64 (no `std::backtrace`) | only of your own type (`#[backtrace]`); this crate compiles with a stand-in that captures nothing | not generated |
//!
//! This crate decides when it is built: its build script probes whether the compiler accepts
//! the feature, and the derive's `provide` is kept or left out accordingly, with nothing to
//! configure. On stable a `#[backtrace]` on the source field generates nothing, and the type
//! of a `#[backtrace]` field is not checked against `Backtrace` (the generated `provide` does
//! that where it exists). A [`Report`] prints the backtrace either way: the one an error
//! provides, or its own.
//!
#![cfg_attr(error_generic_member_access, doc = " ```")]
#![cfg_attr(not(error_generic_member_access), doc = " ```ignore")]
//! #![feature(error_generic_member_access)]
//! use std::backtrace::Backtrace;
//! use std::error::request_ref;
//! use faultline::Error;
//!
//! #[derive(Error, Debug)]
//! #[error("query failed")]
//! pub struct QueryError {
//!     #[from]
//!     cause: std::io::Error,
//!     backtrace: Backtrace, // captured by From, provided by provide()
//! }
//!
//! #[derive(Error, Debug)]
//! #[error("request failed")]
//! pub struct RequestError {
//!     #[source]
//!     #[backtrace] // forwards to the source's backtrace
//!     query: QueryError,
//! }
//!
//! let query = QueryError::from(std::io::Error::new(std::io::ErrorKind::Other, "gone"));
//! assert!(std::ptr::eq(request_ref::<Backtrace>(&query).unwrap(), &query.backtrace));
//! let request = RequestError { query };
//! let forwarded = request_ref::<Backtrace>(&request).unwrap();
//! assert!(std::ptr::eq(forwarded, &request.query.backtrace));
//! ```
//!
//! # Reports: `faultline::Report`
//!
//! A [`Report`] prints an error with its whole chain of sources, for `main` and for logs. `?`
//! turns any `Error + Send + Sync + 'static` into one, so `main` can return it:
//!
//! ```
//! use faultline::{Error, Report};
//!
//! #[derive(Error, Debug)]
//! #[error("cannot read {path:?}")]
//! pub struct ReadError {
//!     path: String,
//!     #[source]
//!     cause: std::io::Error,
//! }
//!
//! #[derive(Error, Debug)]
//! pub enum ConfigError {
//!     #[error("cannot load config")]
//!     Read(#[from] ReadError),
//! }
//!
//! fn load() -> Result<String, ConfigError> {
//!     let path = "/nonexistent/app.toml".to_string();
//!     let text = std::fs::read_to_string(&path).map_err(|cause| ReadError { path, cause })?;
//!     Ok(text)
//! }
//!
//! fn main() -> Result<(), Report> {
//!     let report: Report = load().unwrap_err().into();
//!     let text = report.to_string();
//!     assert!(text.starts_with(r#"cannot load config: cannot read "/nonexistent/app.toml": "#));
//!     let full = format!("{report:?}");
//!     assert!(full.starts_with(&format!("cannot load config at {}\n\nCaused by:\n", report.location())));
//!     assert!(full.contains("\n    1: cannot read \"/nonexistent/app.toml\"\n    2: "));
//!     if std::path::Path::new("/nonexistent/app.toml").exists() {
//!         load()?; // with `?`, the error becomes a report: main prints it and fails
//!     }
//!     Ok(())
//! }
//! ```
//!
//! Returned from `main`, a failure prints on stderr and exits with status 1:
//!
//! ```text
//! Error: cannot load config at src/main.rs:23:5
//!
//! Caused by:
//!     1: cannot read "/nonexistent/app.toml"
//!     2: No such file or directory (os error 2)
//! ```
//!
//! - `{}` is the chain on one line, joined by `": "`; `{:#}` and `{:?}` the top message, then
//!   `Caused by:` and each source numbered on its own line, with the lines of a multi-line
//!   message indented under its number.
//! - Text is not shown twice: a message that ends with its source's text (`#[error("{0}")]`
//!   over the source, or `"read failed: {source}"`) is shown without it, and a message left
//!   empty is left out. [`Report::keep_repeated_text`] prints every message as it is.
//! - Where: ` at file:line:column` after each error that offers a `#[location]` through
//!   `provide` (nightly, see [backtraces](#backtraces-backtrace); the derive offers it when the
//!   type has a `provide`, that is a backtrace field), and after the top message, when it
//!   offers none, where the report was made: the `?`, or the call of [`Report::new`].
//! - Backtrace: the deepest one an error in the chain provides (nightly), else one the report
//!   captures when it is made, if `RUST_LIB_BACKTRACE` or `RUST_BACKTRACE` enables it (as
//!   `std::backtrace::Backtrace::capture` decides). It follows the chain under `Stack
//!   backtrace:`; a disabled or unsupported one prints nothing.
//!
//! The report changes nothing about the error: [`Report::inner`], `Deref` and
//! [`Report::into_inner`] give it back. `Report` (short for `Report<dyn Error + Send + Sync>`)
//! holds it boxed, so any error converts into it; `Report<E>` keeps the type, for code that
//! wants to look at the error later, and converts into `Report` with `?` or `into()`, keeping
//! where it was made. A boxed error, not being an `Error` itself, goes in with
//! [`Report::from_boxed`].
//!
//! `Report` does not implement `Error`, on purpose: `impl<E: Error> From<E> for Report`, which
//! makes `?` work for every error, would otherwise overlap with the standard library's `impl<T>
//! From<T> for T` (a `Report` would be one of the `E`), and the compiler rejects the pair.
//! Return it from `main` or print it; to pass an error on, pass the error itself.
//!
//! # Where it happened: `#[location]`
//!
//! A field marked `#[location]`, of type `&'static Location<'static>`
//! ([`core::panic::Location`]), records where a `#[from]` conversion happened: the generated
//! `from` is `#[track_caller]` and fills the field with `Location::caller()`, and `?` passes
//! its own place on, so the field names the file, line and column of the `?`. This works on
//! stable Rust and costs nothing where the attribute is not used; a backtrace field beside it
//! is still captured.
//!
//! ```
//! use std::panic::Location;
//! use faultline::Error;
//!
//! #[derive(Error, Debug)]
//! #[error("cannot read the config (at {location})")]
//! pub struct ConfigError {
//!     #[from]
//!     cause: std::io::Error,
//!     #[location]
//!     location: &'static Location<'static>,
//! }
//!
//! fn load() -> Result<String, ConfigError> {
//!     let text = std::fs::read_to_string("/nonexistent/app.toml")?; // recorded here
//!     Ok(text)
//! }
//! let line = line!() - 3;
//!
//! let error = load().unwrap_err();
//! assert_eq!((error.location.file(), error.location.line()), (file!(), line));
//! // A location displays as file:line:column: "cannot read the config (at src/main.rs:9:16)".
//! assert_eq!(error.to_string(), format!("cannot read the config (at {})", error.location));
//! ```
//!
//! `?` and a direct `ConfigError::from(e)` record the line they stand on, and so does `e.into()`
//! on recent compilers. Passing the function itself, as in `.map_err(ConfigError::from)`,
//! records a place inside the standard library: write `.map_err(|e| ConfigError::from(e))`.
//!
//! Otherwise the field is an ordinary one: it is never the source, it can appear in the message,
//! and without `#[from]` whoever builds the error fills it (`Location::caller()` in a
//! `#[track_caller]` constructor). There is at most one per struct or variant, and it cannot be
//! the source, `#[from]` or backtrace field, nor stand in a transparent struct or variant. The
//! derive does not look at the field's type; the compiler checks it.
//!
//! # Transparent: `#[error(transparent)]`
//!
//! A struct or variant with exactly one field can forward both `Display` and `source` to that
//! field, showing the inner error as if it were its own. This hides a private error enum behind
//! an opaque public type, or adds a catch-all variant:
//!
//! ```
//! use faultline::Error;
//!
//! #[derive(Error, Debug)]
//! #[error(transparent)]
//! pub struct PublicError(#[from] Repr); // the public API; Repr can change freely
//!
//! #[derive(Error, Debug)]
//! enum Repr {
//!     #[error("empty input")]
//!     Empty,
//!     #[error(transparent)]
//!     Other(Box<dyn std::error::Error + Send + Sync>),
//! }
//!
//! let error = PublicError::from(Repr::Empty);
//! assert_eq!(error.to_string(), "empty input");
//! let error = PublicError(Repr::Other("boxed".into()));
//! assert_eq!(error.to_string(), "boxed");
//! ```
//!
//! # Formatter functions: `#[error(fmt = path)]`
//!
//! On an enum or a variant (not a struct: write your own `Display` there), a function writes the
//! message. It gets a reference to each field of the variant, in order, then the formatter, and
//! any path works (`module::function`, `Self::render`, `<T as Trait>::function`, with
//! turbofish). On the enum it applies to every variant without an attribute of its own.
//!
//! ```
//! use std::fmt;
//! use faultline::Error;
//!
//! #[derive(Error, Debug)]
//! #[error(fmt = render)]
//! pub enum HttpError {
//!     Status { code: u16, reason: &'static str },
//!     #[error("connection closed")]
//!     Closed,
//! }
//!
//! fn render(code: &u16, reason: &&'static str, f: &mut fmt::Formatter) -> fmt::Result {
//!     write!(f, "HTTP {code}")?;
//!     if !reason.is_empty() {
//!         write!(f, " ({reason})")?;
//!     }
//!     Ok(())
//! }
//!
//! let error = HttpError::Status { code: 404, reason: "Not Found" };
//! assert_eq!(error.to_string(), "HTTP 404 (Not Found)");
//! assert_eq!(HttpError::Closed.to_string(), "connection closed");
//! ```
//!
//! # Generics and inferred bounds
//!
//! Generic error types get the bounds they need, and only those, in the impls' `where`
//! clauses: a `{0}` placeholder on a `T` field adds `T: Display` to the `Display` impl, `{0:?}`
//! adds `T: Debug`, a source or `#[from]` field of type `E` adds `E: Error + 'static` to the
//! error impl, a transparent field adds `E: Error`. A type without any such use needs no bound,
//! and the type can still be used with parameters that lack them; only the impl needing the
//! bound is missing then. Lifetime and const parameters work as usual.
//!
//! ```
//! use std::error::Error as _;
//! use std::fmt::Debug;
//! use faultline::Error;
//!
//! #[derive(Error, Debug)]
//! #[error("invalid value {value:?} for {key}")]
//! pub struct InvalidValue<K, V> {
//!     key: K,
//!     value: V,
//! }
//!
//! #[derive(Error, Debug)]
//! pub enum Wrapped<E: Debug, const N: usize> {
//!     #[error("step {} of {N} failed", .step)]
//!     Step { step: usize, #[source] cause: E },
//!     #[error(transparent)]
//!     Other(E),
//! }
//!
//! let error = InvalidValue { key: "port", value: -1 };
//! assert_eq!(error.to_string(), "invalid value -1 for port");
//!
//! let inner = std::io::Error::new(std::io::ErrorKind::Other, "io");
//! let error: Wrapped<std::io::Error, 3> = Wrapped::Step { step: 2, cause: inner };
//! assert_eq!(error.to_string(), "step 2 of 3 failed");
//! assert_eq!(error.source().unwrap().to_string(), "io");
//! ```
//!
//! # Compile errors and their fixes
//!
//! A misused attribute gives one error pointing at it, and nothing else: the derive still emits
//! the trait impls and the `From` conversions of its `#[from]` fields, so no follow-on errors
//! about a missing `Display`, `Error` or `From` (at a `?` elsewhere) appear. The error reads as
//! one in your own code, in every edition:
//!
//! ```text
//! error: #[error(transparent)] requires exactly one field
//!  --> src/lib.rs:4:1
//!   |
//! 4 | #[error(transparent)]
//!   | ^^^^^^^^^^^^^^^^^^^^^
//! ```
//!
//! Attribute syntax:
//!
//! | message | fix |
//! |---|---|
//! | `expected attribute arguments in parentheses: #[error(...)]` | write `#[error("message")]`, not `#[error]` |
//! | `expected parentheses: #[error(...)]` | `#[error = "x"]` is not a form: write `#[error("x")]` |
//! | `` expected one of: string literal, `transparent`, `fmt` `` | the attribute takes a string (not a byte string or a number), `transparent` or `fmt = path` |
//! | `` unexpected end of input, expected one of: string literal, `transparent`, `fmt` `` | `#[error()]` is empty: add the message |
//! | `` expected `=` ``, `` unexpected end of input, expected `=` `` | write `#[error(fmt = path)]` |
//! | `unexpected token` | nothing may follow `transparent` or `fmt = path` |
//! | `unexpected token in attribute` | `#[source]`, `#[backtrace]` and `#[location]` take no arguments |
//! | `duplicate #[source] attribute`, `duplicate #[backtrace] attribute`, `duplicate #[from] attribute`, `duplicate #[location] attribute` | keep one: on one field, and on one field per struct or variant |
//! | `duplicate #[error(transparent)] attribute`, `duplicate #[error(fmt = ...)] attribute` | keep one |
//! | `only one #[error(...)] attribute is allowed` | merge the messages into one |
//! | `union as errors are not supported` | use a struct or an enum |
//!
//! Where an attribute stands, and which go together:
//!
//! | message | fix |
//! |---|---|
//! | `not expected here; the #[from] attribute belongs on a specific field` | move it (also `#[source]`, `#[backtrace]`, `#[location]`: same message with their name) onto the field |
//! | `not expected here; the #[error(...)] attribute belongs on top of a struct or an enum variant` | move the message (or `fmt = ...`) off the field |
//! | `#[error(transparent)] needs to go outside the enum or struct, not on an individual field` | put it on the struct or the variant |
//! | `cannot have both #[error(transparent)] and a display attribute` | a transparent type shows its field's message: drop one |
//! | `cannot have both #[error(transparent)] and #[error(fmt = ...)]` | drop one |
//! | `cannot have both #[error(fmt = ...)] and a format arguments attribute` | drop the message or the function |
//! | `#[error(transparent)] requires exactly one field` | wrap several fields into one type, or write a message |
//! | `transparent error struct can't contain #[source]`, `transparent variant can't contain #[source]` | the only field is already the source: remove `#[source]` |
//! | `transparent error struct can't contain #[location]`, `transparent variant can't contain #[location]` | the only field is the one forwarded to: give the type a message and a source field instead |
//! | `#[error(fmt = ...)] is only supported in enums; for a struct, handwrite your own Display impl` | as it says: leave out the message attribute and `impl Display` yourself |
//! | `missing #[error("...")] display attribute` | every variant needs a message when one has one (or put one on the enum) |
//! | `#[from] is only supported on the source field, not any other field` | mark the same field `#[from]` and `#[source]`, or drop one |
//! | `deriving From requires no fields other than source and backtrace` | `From` cannot invent the other fields (besides a backtrace and a `#[location]`): drop `#[from]` and build the error by hand |
//! | `#[location] is not supported on the #[from] field` (also `the source field`, `the backtrace field`) | the location needs a field of its own: add one |
//! | `non-static lifetimes are not allowed in the source of an error, because std::error::Error requires the source is dyn Error + 'static` | own the source (`io::Error`, not `&'a io::Error`), or do not mark it as source |
//!
//! In messages:
//!
//! | message | fix |
//! |---|---|
//! | `ambiguous reference to positional arguments by number in a tuple struct; change this to a named argument` (also `tuple variant`) | write `{name}` with `name = ...` instead of `{0}` when explicit arguments follow |
//! | `expected unsuffixed integer` | `.0u8`: field numbers take no suffix |
//! | `` cannot find value `x` in this scope `` (from rustc) | the placeholder names no field or argument: check its spelling |
//! | `` `T` doesn't implement `std::fmt::Display` `` (from rustc, where the type is used) | the message formats a `T` field: use the type with a `T` that implements it |
//!
//! Reported by rustc inside the generated code, as stable rustc 1.95 shows them (the first line;
//! the span points at the attribute or field concerned):
//!
//! | message | fix |
//! |---|---|
//! | ``error[E0599]: the method `as_display` exists for reference `&Vec<u8>`, but its trait bounds were not satisfied`` (`` Vec<u8>: std::fmt::Display ``) | the placeholder's field has no `Display`: write `{field:?}`, or implement `Display` for its type |
//! | ``error[E0599]: the method `as_dyn_error` exists for struct `String`, but its trait bounds were not satisfied`` (`` String: std::error::Error ``, required by `AsDynError`), at `#[source]` or at `#[error(transparent)]` | a source or transparent field must be an error type: wrap the value in an error type, or drop `#[source]` (or rename a field called `source`) |
//! | ``error[E0119]: conflicting implementations of trait `From<std::io::Error>` for type `SyncError` `` | two `#[from]` fields of the same type: keep `#[from]` on one, and build the other variant by hand (`.map_err(SyncError::Write)`) |
//! | ``error[E0277]: `PayloadError` doesn't implement `Debug` `` (at the type's name) | the error trait needs `Debug`: add `#[derive(Debug)]` |
//! | ``error[E0277]: `Opaque` doesn't implement `Debug` `` (at the message) | a `{field:?}` placeholder formats its field with `Debug`: implement or derive it, or write `{field}` |
//! | ``error[E0061]: this function takes 2 arguments but 3 arguments were supplied`` (at the `fmt = path`) | the function takes a reference to every field of the variant, in order, then the formatter |
//! | ``error[E0308]: mismatched types`` (at a field, "arguments to this function are incorrect" at the path) | the function's parameter types are `&FieldType`, in field order |
//! | ``error[E0308]: mismatched types`` (expected `&Backtrace`) at a transparent type, where `provide` is generated (nightly) | `#[backtrace]` on a transparent field without `#[from]`: remove it (a transparent type does not offer a backtrace), or write a message and mark the field `#[source] #[backtrace]`, which forwards `provide` to it. On stable the attribute has no effect there |
//! | ``error[E0658]: use of unstable library feature `error_generic_member_access` `` at the derive (nightly, or `RUSTC_BOOTSTRAP=1`) | a type with a backtrace field gets a `provide` there: add `#![feature(error_generic_member_access)]` to the crate |
//!
//! A common pitfall is to print the source twice: `#[error("{0}")]` on a variant holding a
//! `#[from]` (or `#[source]`) field makes the message repeat the source's, and a report that
//! walks the `source()` chain then shows it twice (`disk full: disk full`). Use
//! `#[error(transparent)]` to show the inner error as your own, or give the variant a message of
//! its own (`#[error("cannot save the file")]`) and let the chain add the cause.
//!
//! # Editions, compilers and `no_std`
//!
//! - Every edition works, 2015 to 2024. In 2015 code, declare `extern crate faultline;` at the
//!   crate root, as for any crate there.
//! - With `std` (the default feature), Rust 1.63 or newer, [`Report`] included. A
//!   `std::backtrace::Backtrace` field needs Rust 1.65; `provide` needs nightly (see above).
//! - Without `std` (`faultline = { version = "0.1", default-features = false }`) the crate is
//!   `#![no_std]` and implements `core::error::Error`, which needs Rust 1.81. Paths in messages
//!   need `std`; a backtrace field holds a placeholder that captures nothing.
//!
//! Forwarding `provide` to sources is compiled in when the compiler accepts
//! `#![feature(error_generic_member_access)]`: on nightly, or on stable with
//! `RUSTC_BOOTSTRAP=1`.
//!
//! # The expansion engine
//!
//! The derive is expanded by a C++20 engine inside `faultline-derive`, which its build script
//! compiles with the system's C++ compiler: a C++20 compiler (tested with g++ 12 and clang 14),
//! taken from `CXX` (or `CXX_<target>`, `HOST_CXX`), else `clang++`, `c++` or `g++`, whichever
//! is found first; `CXXFLAGS` adds flags. Nothing else is needed. Without a compiler the build stops with a message naming the variable to set.
//! The `faultline-expand` tool in the repository prints what the derive generates for a file.

#![no_std]
#![cfg_attr(error_generic_member_access, feature(error_generic_member_access))]
#![deny(missing_docs)]

#[cfg(feature = "std")]
extern crate std;

pub use faultline_derive::Error;

#[cfg(feature = "std")]
mod report;
#[cfg(feature = "std")]
pub use report::Report;

// The derive writes its `provide` methods inside `__private21::provide!`: where this crate's
// build found `error_generic_member_access` the method stays, elsewhere it goes, so that a type
// with a backtrace field compiles on stable. The tokens pass through as they are, with their
// own spans and hygiene. (`#[macro_export]` puts the macro at the crate root; generated code
// names it through `__private21`.)
#[cfg(error_generic_member_access)]
#[doc(hidden)]
#[macro_export]
macro_rules! __faultline_provide {
    ($($method:tt)*) => { $($method)* };
}

#[cfg(not(error_generic_member_access))]
#[doc(hidden)]
#[macro_export]
macro_rules! __faultline_provide {
    ($($method:tt)*) => {};
}

/// Items that generated code names by absolute path. Not a public API: anything here may change
/// in any release.
#[doc(hidden)]
pub mod __private21 {
    use core::fmt::{self, Display, Pointer};

    /// Keeps or drops a generated `provide` method (see the macro's definition).
    pub use crate::__faultline_provide as provide;

    /// The error trait implemented by derived types, without std.
    #[cfg(all(not(feature = "std"), not(faultline_no_core_error)))]
    pub use core::error::Error;
    // Before 1.81 core has no error trait: one clear error, and a stand-in so that nothing else
    // in this crate adds to it.
    #[cfg(all(not(feature = "std"), faultline_no_core_error))]
    compile_error!(
        "faultline without its `std` feature needs Rust 1.81 or newer (for `core::error::Error`); \
         update the compiler, or enable the `std` feature (Rust 1.63 or newer)"
    );
    /// A stand-in for the missing trait (see the error above).
    #[cfg(all(not(feature = "std"), faultline_no_core_error))]
    pub trait Error: core::fmt::Debug + core::fmt::Display {}
    /// The error trait implemented by derived types. `core::error::Error` is the same trait on
    /// compilers that have it (1.81); naming it through std keeps older compilers working.
    #[cfg(feature = "std")]
    pub use std::error::Error;

    /// The backtrace type that `From` conversions capture and `provide` offers.
    #[cfg(all(feature = "std", not(faultline_no_std_backtrace)))]
    pub use std::backtrace::Backtrace;

    mod sealed {
        pub trait Sealed {}
        impl<T: super::Error + ?Sized> Sealed for T {}

        pub trait DisplaySealed {}
        impl<T: core::fmt::Display + ?Sized> DisplaySealed for &T {}
        #[cfg(feature = "std")]
        impl DisplaySealed for std::path::Path {}
        #[cfg(feature = "std")]
        impl DisplaySealed for std::path::PathBuf {}
    }

    /// Views a source or transparent field as a trait object. The lifetime is the field's own, so
    /// a transparent field that borrows (`T: Error` without `'static`) is served too.
    pub trait AsDynError<'a>: sealed::Sealed {
        /// The receiver as `&dyn Error`.
        fn as_dyn_error(&self) -> &(dyn Error + 'a);
    }

    impl<'a, T: Error + 'a> AsDynError<'a> for T {
        #[inline]
        fn as_dyn_error(&self) -> &(dyn Error + 'a) {
            self
        }
    }

    // Boxed and referenced trait objects reach these impls by auto-deref: `Box<dyn Error>` is not
    // itself an `Error`, but `dyn Error` is.
    impl<'a> AsDynError<'a> for dyn Error + 'a {
        #[inline]
        fn as_dyn_error(&self) -> &(dyn Error + 'a) {
            self
        }
    }

    impl<'a> AsDynError<'a> for dyn Error + Send + 'a {
        #[inline]
        fn as_dyn_error(&self) -> &(dyn Error + 'a) {
            self
        }
    }

    impl<'a> AsDynError<'a> for dyn Error + Sync + 'a {
        #[inline]
        fn as_dyn_error(&self) -> &(dyn Error + 'a) {
            self
        }
    }

    impl<'a> AsDynError<'a> for dyn Error + Send + Sync + 'a {
        #[inline]
        fn as_dyn_error(&self) -> &(dyn Error + 'a) {
            self
        }
    }

    /// Forwards a `provide` request to a source field.
    #[cfg(error_generic_member_access)]
    pub trait FaultlineProvide: sealed::Sealed {
        /// Calls the source's `Error::provide` with the request.
        fn faultline_provide<'a>(&'a self, request: &mut core::error::Request<'a>);
    }

    #[cfg(error_generic_member_access)]
    impl<E: Error + ?Sized> FaultlineProvide for E {
        #[inline]
        fn faultline_provide<'a>(&'a self, request: &mut core::error::Request<'a>) {
            Error::provide(self, request);
        }
    }

    /// Turns a message placeholder's value into something `Display`: the value itself when it
    /// implements `Display`, `Path::display()` for paths.
    ///
    /// Generated code calls `binding.as_display()` with `binding: &Field`. The impl for `&T`
    /// is found by auto-ref for every `Field: Display`; the path impls are found at the
    /// receiver's own type (or after auto-deref, for `&Path` and `Box<Path>`). The two shapes
    /// never overlap, which a blanket impl over `T: Display` beside `impl for Path` would.
    pub trait AsDisplay<'a>: sealed::DisplaySealed {
        /// What the placeholder formats.
        type Target: Display;
        /// The value to format.
        fn as_display(&'a self) -> Self::Target;
    }

    impl<'a, T: Display + ?Sized + 'a> AsDisplay<'a> for &T {
        type Target = &'a T;

        #[inline]
        fn as_display(&'a self) -> &'a T {
            self
        }
    }

    #[cfg(feature = "std")]
    impl<'a> AsDisplay<'a> for std::path::Path {
        type Target = std::path::Display<'a>;

        #[inline]
        fn as_display(&'a self) -> std::path::Display<'a> {
            self.display()
        }
    }

    #[cfg(feature = "std")]
    impl<'a> AsDisplay<'a> for std::path::PathBuf {
        type Target = std::path::Display<'a>;

        #[inline]
        fn as_display(&'a self) -> std::path::Display<'a> {
            self.display()
        }
    }

    /// Wraps a placeholder formatted with `{:p}` so that it prints the field's own pointer.
    pub struct Var<'a, T: ?Sized>(pub &'a T);

    impl<T: Pointer + ?Sized> Pointer for Var<'_, T> {
        #[inline]
        fn fmt(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
            Pointer::fmt(self.0, formatter)
        }
    }

    /// Stands in for a backtrace without `std` (or with a std older than `std::backtrace`):
    /// this records nothing and prints as "disabled backtrace".
    #[cfg(any(not(feature = "std"), faultline_no_std_backtrace))]
    #[derive(Debug)]
    pub struct Backtrace {
        _private: (),
    }

    #[cfg(any(not(feature = "std"), faultline_no_std_backtrace))]
    impl Backtrace {
        /// Returns the placeholder; nothing is captured.
        #[inline]
        pub fn capture() -> Self {
            Backtrace { _private: () }
        }
    }

    #[cfg(any(not(feature = "std"), faultline_no_std_backtrace))]
    impl Display for Backtrace {
        fn fmt(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
            formatter.write_str("disabled backtrace")
        }
    }
}
