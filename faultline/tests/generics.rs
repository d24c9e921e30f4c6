//! Generic error types: bounds inferred from what the message formats and from the source,
//! lifetimes, const generics and where clauses.
#![deny(warnings)]
#![forbid(unsafe_code)]

use std::error::Error as StdError;
use std::fmt::{self, Debug, Display};
use std::io;

use faultline::Error;

fn assert_error<E: StdError>() {}

/// Debug but not Display: a parameter the message does not format needs no Display.
#[derive(Debug)]
pub struct Opaque;

#[derive(Error, Debug)]
#[error("value {0}")]
pub struct Value<T>(T);

#[derive(Error, Debug)]
#[error("value {0:?} ({0})")]
pub struct Both<T>(T);

#[derive(Error, Debug)]
#[error("opaque payload")]
pub struct Payload<T: Debug> {
    payload: T,
}

#[derive(Error, Debug)]
#[error("context")]
pub struct Context<E> {
    #[source]
    inner: E,
}

#[derive(Error, Debug)]
#[error("maybe")]
pub struct MaybeContext<E> {
    #[source]
    inner: Option<E>,
}

#[derive(Error, Debug)]
#[error(transparent)]
pub struct Transparent<E>(E);

#[test]
fn bounds_follow_the_message() {
    assert_eq!(Value(5).to_string(), "value 5");
    assert_eq!(Both("s").to_string(), "value \"s\" (s)");
    let payload = Payload { payload: Opaque };
    assert_eq!(payload.to_string(), "opaque payload");
    assert!(format!("{:?}", payload.payload).contains("Opaque"));
    assert_error::<Payload<Opaque>>();
}

#[test]
fn bounds_follow_the_source() {
    let context = Context {
        inner: io::Error::other("io"),
    };
    assert_eq!(context.source().unwrap().to_string(), "io");
    assert_error::<Context<fmt::Error>>();
    let maybe: MaybeContext<fmt::Error> = MaybeContext { inner: None };
    assert!(maybe.source().is_none());
    let some = MaybeContext {
        inner: Some(fmt::Error),
    };
    assert!(some.source().unwrap().is::<fmt::Error>());
    let transparent = Transparent(Context { inner: fmt::Error });
    assert_eq!(transparent.to_string(), "context");
    assert!(transparent.source().unwrap().is::<fmt::Error>());
}

#[derive(Error, Debug)]
#[error("borrowed {0}")]
pub struct Borrowed<'a>(&'a str);

#[derive(Error, Debug)]
#[error("array of {}", N)]
pub struct Array<const N: usize>([u8; N]);

#[derive(Error, Debug)]
#[error("{label}: {value}")]
pub struct Mixed<'a, T, const N: usize>
where
    T: Copy,
{
    label: &'a str,
    value: T,
    bytes: [u8; N],
}

#[derive(Error, Debug)]
#[error("defaults {0}")]
pub struct Defaults<T = u8, const N: usize = 2>(T, [u8; N]);

#[test]
fn lifetimes_consts_and_where_clauses() {
    let text = String::from("slice");
    assert_eq!(Borrowed(&text).to_string(), "borrowed slice");
    let array = Array([1, 2, 3]);
    assert_eq!(array.to_string(), "array of 3");
    assert_eq!(array.0.len(), 3);
    let mixed = Mixed {
        label: "answer",
        value: 42u8,
        bytes: [0; 4],
    };
    assert_eq!(mixed.to_string(), "answer: 42");
    assert_eq!(mixed.bytes.len(), 4);
    let defaults: Defaults = Defaults(7, [0, 0]);
    assert_eq!(defaults.to_string(), "defaults 7");
    assert_eq!(defaults.1.len(), 2);
    assert_error::<Mixed<'static, u16, 1>>();
}

#[derive(Error, Debug)]
pub enum Generic<T, E> {
    #[error("value {0}")]
    Value(T),
    #[error("again {0}")]
    Again(T),
    #[error(transparent)]
    Inner(E),
    #[error("source")]
    Source(#[source] E),
}

#[test]
fn generic_enum() {
    type G = Generic<u8, io::Error>;
    assert_eq!(G::Value(1).to_string(), "value 1");
    assert_eq!(G::Again(2).to_string(), "again 2");
    let inner = G::Inner(io::Error::other("inner"));
    assert_eq!(inner.to_string(), "inner");
    let source = G::Source(io::Error::other("cause"));
    assert_eq!(source.source().unwrap().to_string(), "cause");
}

// Display is only demanded where it is used: a payload without Display still builds, and the
// message itself never formats it.
pub fn display_when_possible<T: Display + Debug>(value: T) -> String {
    Value(value).to_string()
}

#[test]
fn generic_helper() {
    assert_eq!(display_when_possible('c'), "value c");
    let unprintable = Value(Opaque);
    assert!(format!("{:?}", unprintable).starts_with("Value"));
}
