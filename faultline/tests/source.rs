//! `source()`: chosen by attribute, by the name `source`, by `#[from]`; optional and boxed
//! sources; transparent forwarding.
#![deny(warnings)]
#![forbid(unsafe_code)]

use std::error::Error as StdError;
use std::fmt;
use std::io;

use faultline::Error;

fn io_error(text: &str) -> io::Error {
    io::Error::new(io::ErrorKind::Other, text.to_owned())
}

/// The messages of the error and of every source below it, outermost first.
fn chain(error: &dyn StdError) -> Vec<String> {
    let mut messages = vec![error.to_string()];
    let mut next = error.source();
    while let Some(source) = next {
        messages.push(source.to_string());
        next = source.source();
    }
    messages
}

#[derive(Error, Debug)]
#[error("by attribute")]
pub struct ByAttribute {
    #[source]
    cause: io::Error,
}

#[derive(Error, Debug)]
#[error("by name")]
pub struct ByName {
    source: io::Error,
}

// The attribute wins over the name, wherever the named field stands.
#[derive(Error, Debug)]
#[error("attribute wins")]
pub struct AttributeWins {
    source: io::Error,
    #[source]
    chosen: fmt::Error,
}

#[derive(Error, Debug)]
#[error("by from")]
pub struct ByFrom {
    #[from]
    cause: io::Error,
}

// A raw `r#source` is not the name `source`, and a bare tuple field is never a source.
#[derive(Error, Debug)]
#[error("no source")]
pub struct RawName {
    r#source: io::Error,
}

#[derive(Error, Debug)]
#[error("no source")]
pub struct Positional(io::Error);

#[test]
fn source_field_choice() {
    assert_eq!(
        chain(&ByAttribute {
            cause: io_error("disk")
        }),
        ["by attribute", "disk"]
    );
    assert_eq!(
        chain(&ByName {
            source: io_error("net")
        }),
        ["by name", "net"]
    );
    let wins = AttributeWins {
        source: io_error("not me"),
        chosen: fmt::Error,
    };
    assert!(wins
        .source()
        .unwrap()
        .downcast_ref::<fmt::Error>()
        .is_some());
    assert_eq!(
        chain(&ByFrom {
            cause: io_error("pipe")
        }),
        ["by from", "pipe"]
    );
    let raw = RawName {
        r#source: io_error("unused"),
    };
    assert!(raw.source().is_none());
    assert_eq!(raw.r#source.kind(), io::ErrorKind::Other);
    let positional = Positional(io_error("unused"));
    assert!(positional.source().is_none());
    assert_eq!(positional.0.kind(), io::ErrorKind::Other);
}

#[derive(Error, Debug)]
#[error("optional")]
pub struct Optional {
    #[source]
    cause: Option<io::Error>,
}

#[derive(Error, Debug)]
#[error("boxed")]
pub struct Boxed {
    #[source]
    cause: Box<dyn StdError + Send + Sync>,
}

#[derive(Error, Debug)]
#[error("boxed plain")]
pub struct BoxedPlain {
    source: Box<dyn StdError>,
}

#[test]
fn optional_and_boxed_sources() {
    assert!(Optional { cause: None }.source().is_none());
    let some = Optional {
        cause: Some(io_error("late")),
    };
    assert_eq!(chain(&some), ["optional", "late"]);
    let boxed = Boxed {
        cause: Box::new(io_error("in a box")),
    };
    assert_eq!(chain(&boxed), ["boxed", "in a box"]);
    let inner = boxed.source().unwrap();
    assert!(inner.downcast_ref::<io::Error>().is_some());
    let plain = BoxedPlain {
        source: Box::new(fmt::Error),
    };
    assert!(plain.source().unwrap().is::<fmt::Error>());
}

// Transparent forwarding: Display and source() are the inner error's, not the inner error.

#[derive(Error, Debug)]
#[error(transparent)]
pub struct Wrapper(ByAttribute);

#[derive(Error, Debug)]
#[error(transparent)]
pub struct NamedWrapper {
    inner: Box<dyn StdError + Send + Sync + 'static>,
}

#[test]
fn transparent_forwards_source_and_display() {
    let wrapper = Wrapper(ByAttribute {
        cause: io_error("deep"),
    });
    assert_eq!(chain(&wrapper), ["by attribute", "deep"]);
    assert!(wrapper.source().unwrap().is::<io::Error>());
    let named = NamedWrapper {
        inner: Box::new(ByName {
            source: io_error("deeper"),
        }),
    };
    assert_eq!(chain(&named), ["by name", "deeper"]);
}

#[derive(Error, Debug)]
pub enum Chained {
    #[error("io")]
    Io(#[source] io::Error),
    #[error("optional")]
    Optional {
        #[source]
        cause: Option<fmt::Error>,
    },
    #[error("named source")]
    Named { source: io::Error, code: u8 },
    #[error("no source")]
    Leaf,
    #[error(transparent)]
    Forward(ByAttribute),
}

#[test]
fn enum_source_arms() {
    assert_eq!(chain(&Chained::Io(io_error("a"))), ["io", "a"]);
    assert!(Chained::Optional { cause: None }.source().is_none());
    let some = Chained::Optional {
        cause: Some(fmt::Error),
    };
    assert!(some.source().unwrap().is::<fmt::Error>());
    let named = Chained::Named {
        source: io_error("b"),
        code: 1,
    };
    assert_eq!(chain(&named), ["named source", "b"]);
    if let Chained::Named { code, .. } = named {
        assert_eq!(code, 1);
    }
    assert!(Chained::Leaf.source().is_none());
    let forward = Chained::Forward(ByAttribute {
        cause: io_error("c"),
    });
    assert_eq!(chain(&forward), ["by attribute", "c"]);
}

#[test]
fn three_levels() {
    let outer = Chained::Forward(ByAttribute {
        cause: io::Error::other(ByName {
            source: io_error("root"),
        }),
    });
    assert_eq!(chain(&outer), ["by attribute", "by name", "root"]);
}
