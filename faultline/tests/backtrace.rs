//! Backtraces offered through `provide`: needs `error_generic_member_access` (nightly, or stable
//! with RUSTC_BOOTSTRAP=1; the build script decides and sets the cfg).
#![cfg(error_generic_member_access)]
#![feature(error_generic_member_access)]
#![deny(warnings)]
#![forbid(unsafe_code)]

use std::backtrace::Backtrace;
use std::error::{request_ref, Error as StdError, Request};
use std::fmt;
use std::io;
use std::ptr;

use faultline::Error;

fn provided(error: &dyn StdError) -> Option<&Backtrace> {
    request_ref::<Backtrace>(error)
}

fn io_error() -> io::Error {
    io::Error::other("io")
}

/// A hand-written error that provides a backtrace of its own.
#[derive(Debug)]
pub struct Inner {
    backtrace: Backtrace,
}

impl Inner {
    fn new() -> Self {
        Inner {
            backtrace: Backtrace::capture(),
        }
    }
}

impl fmt::Display for Inner {
    fn fmt(&self, formatter: &mut fmt::Formatter) -> fmt::Result {
        formatter.write_str("inner")
    }
}

impl StdError for Inner {
    fn provide<'a>(&'a self, request: &mut Request<'a>) {
        request.provide_ref::<Backtrace>(&self.backtrace);
    }
}

#[derive(Error, Debug)]
#[error("plain field")]
pub struct Field {
    backtrace: Backtrace,
}

#[derive(Error, Debug)]
#[error("optional field")]
pub struct OptionalField {
    #[backtrace]
    trace: Option<Backtrace>,
}

#[test]
fn field_backtraces() {
    let field = Field {
        backtrace: Backtrace::capture(),
    };
    assert!(ptr::eq(provided(&field).unwrap(), &field.backtrace));
    assert!(provided(&OptionalField { trace: None }).is_none());
    let some = OptionalField {
        trace: Some(Backtrace::capture()),
    };
    assert!(ptr::eq(
        provided(&some).unwrap(),
        some.trace.as_ref().unwrap()
    ));
}

#[derive(Error, Debug)]
#[error("converted")]
pub struct Converted {
    #[from]
    source: io::Error,
    backtrace: Backtrace,
}

#[derive(Error, Debug)]
#[error("converted optionally")]
pub struct ConvertedOptional {
    #[from]
    source: fmt::Error,
    #[backtrace]
    backtrace: Option<Backtrace>,
}

#[derive(Error, Debug)]
pub enum ConvertedEnum {
    #[error("io")]
    Io {
        #[from]
        source: io::Error,
        backtrace: Backtrace,
    },
    #[error("other")]
    Other,
}

fn convert() -> Result<(), Converted> {
    Err::<(), _>(io_error())?;
    Ok(())
}

#[test]
fn from_captures_the_sibling_backtrace() {
    let converted = convert().unwrap_err();
    assert!(ptr::eq(provided(&converted).unwrap(), &converted.backtrace));
    assert_eq!(converted.source.kind(), io::ErrorKind::Other);
    let optional = ConvertedOptional::from(fmt::Error);
    assert!(optional.backtrace.is_some());
    assert!(provided(&optional).is_some());
    assert!(optional.source().unwrap().is::<fmt::Error>());
    let variant = ConvertedEnum::from(io_error());
    match &variant {
        ConvertedEnum::Io { backtrace, .. } => {
            assert!(ptr::eq(provided(&variant).unwrap(), backtrace))
        }
        ConvertedEnum::Other => panic!("wrong variant"),
    }
    assert!(provided(&ConvertedEnum::Other).is_none());
}

// A location beside the backtrace: the conversion fills both, and only the backtrace is provided.
#[derive(Error, Debug)]
#[error("located at {location}")]
pub struct Located {
    #[from]
    source: io::Error,
    backtrace: Backtrace,
    #[location]
    location: &'static std::panic::Location<'static>,
}

#[derive(Error, Debug)]
pub enum LocatedEnum {
    #[error("io")]
    Io(
        #[from] io::Error,
        #[backtrace] Option<Backtrace>,
        #[location] &'static std::panic::Location<'static>,
    ),
}

fn located() -> Result<(), Located> {
    Err::<(), _>(io_error())?;
    Ok(())
}
const LOCATED_LINE: u32 = line!() - 3;

fn located_enum() -> Result<(), LocatedEnum> {
    Err::<(), _>(io_error())?;
    Ok(())
}
const LOCATED_ENUM_LINE: u32 = line!() - 3;

#[test]
fn from_fills_the_backtrace_and_the_location() {
    let error = located().unwrap_err();
    assert!(ptr::eq(provided(&error).unwrap(), &error.backtrace));
    assert_eq!(
        (error.location.file(), error.location.line()),
        (file!(), LOCATED_LINE)
    );
    assert!(error.source().unwrap().is::<io::Error>());
    assert_eq!(error.to_string(), format!("located at {}", error.location));

    let error = located_enum().unwrap_err();
    let LocatedEnum::Io(_, backtrace, location) = &error;
    assert!(ptr::eq(
        provided(&error).unwrap(),
        backtrace.as_ref().unwrap()
    ));
    assert_eq!(
        (location.file(), location.line()),
        (file!(), LOCATED_ENUM_LINE)
    );
}

#[derive(Error, Debug)]
#[error("delegating")]
pub struct Delegating {
    #[source]
    #[backtrace]
    inner: Inner,
}

// The source is asked first; its deeper backtrace wins over the one beside it.
#[derive(Error, Debug)]
#[error("both")]
pub struct SourceAndOwn {
    #[source]
    inner: Inner,
    backtrace: Backtrace,
}

#[derive(Error, Debug)]
#[error("source without backtrace")]
pub struct SourceWithoutBacktrace {
    #[source]
    inner: io::Error,
    backtrace: Backtrace,
}

#[test]
fn source_backtraces() {
    let delegating = Delegating {
        inner: Inner::new(),
    };
    assert!(ptr::eq(
        provided(&delegating).unwrap(),
        &delegating.inner.backtrace
    ));
    let both = SourceAndOwn {
        inner: Inner::new(),
        backtrace: Backtrace::capture(),
    };
    assert!(ptr::eq(provided(&both).unwrap(), &both.inner.backtrace));
    let own = SourceWithoutBacktrace {
        inner: io_error(),
        backtrace: Backtrace::capture(),
    };
    assert!(ptr::eq(provided(&own).unwrap(), &own.backtrace));
    assert!(own.source().is_some());
}

#[derive(Error, Debug)]
pub enum Variants {
    // Recognized by its type beside a source: the source is asked first.
    #[error("a")]
    A { source: Inner, backtrace: Backtrace },
    // Both roles on one field: only delegation.
    #[error("b")]
    B {
        #[source]
        #[backtrace]
        inner: Inner,
    },
    // A marked backtrace beside a source: only the variant's own backtrace.
    #[error("c")]
    C {
        #[source]
        inner: Inner,
        #[backtrace]
        trace: Backtrace,
    },
    #[error("d")]
    D,
    #[error("e")]
    E(#[backtrace] Option<Backtrace>),
    #[error("f")]
    F(#[source] Option<Inner>, Backtrace),
}

#[test]
fn enum_provide_arms() {
    let a = Variants::A {
        source: Inner::new(),
        backtrace: Backtrace::capture(),
    };
    if let Variants::A { source, .. } = &a {
        assert!(ptr::eq(provided(&a).unwrap(), &source.backtrace));
    }
    let b = Variants::B {
        inner: Inner::new(),
    };
    if let Variants::B { inner } = &b {
        assert!(ptr::eq(provided(&b).unwrap(), &inner.backtrace));
    }
    let c = Variants::C {
        inner: Inner::new(),
        trace: Backtrace::capture(),
    };
    if let Variants::C { trace, inner } = &c {
        assert!(ptr::eq(provided(&c).unwrap(), trace));
        assert!(!ptr::eq(provided(&c).unwrap(), &inner.backtrace));
    }
    assert!(provided(&Variants::D).is_none());
    assert!(provided(&Variants::E(None)).is_none());
    let e = Variants::E(Some(Backtrace::capture()));
    if let Variants::E(Some(trace)) = &e {
        assert!(ptr::eq(provided(&e).unwrap(), trace));
    }
    let f_none = Variants::F(None, Backtrace::capture());
    if let Variants::F(_, trace) = &f_none {
        assert!(ptr::eq(provided(&f_none).unwrap(), trace));
    }
    let f_some = Variants::F(Some(Inner::new()), Backtrace::capture());
    if let Variants::F(Some(inner), _) = &f_some {
        assert!(ptr::eq(provided(&f_some).unwrap(), &inner.backtrace));
    }
}

/// A transparent wrapper of an error with a backtrace still reaches that error's source.
#[derive(Error, Debug)]
#[error(transparent)]
pub struct Transparent(Delegating);

#[test]
fn transparent_keeps_the_source_chain() {
    let wrapper = Transparent(Delegating {
        inner: Inner::new(),
    });
    assert!(wrapper.source().unwrap().is::<Inner>());
    assert_eq!(wrapper.to_string(), "delegating");
}

// Field attributes that a macro takes from its caller carry the caller's hygiene; the generated
// `self`, methods and paths at them must still resolve.
macro_rules! forwarded {
    ($name:ident { $($(#[$attr:meta])* $field:ident: $ty:ty),* $(,)? }) => {
        #[derive(Error, Debug)]
        #[error("forwarded")]
        pub struct $name {
            $($(#[$attr])* $field: $ty),*
        }
    };
}

forwarded!(ForwardedDelegating {
    #[source]
    #[backtrace]
    inner: Inner,
});
forwarded!(ForwardedOptional {
    #[source]
    #[backtrace]
    inner: Option<Inner>,
});
forwarded!(ForwardedConverted {
    #[from]
    cause: fmt::Error,
    #[backtrace]
    trace: Backtrace,
});

#[test]
fn forwarded_attributes_behave_as_written_ones() {
    let delegating = ForwardedDelegating {
        inner: Inner::new(),
    };
    assert!(ptr::eq(
        provided(&delegating).unwrap(),
        &delegating.inner.backtrace
    ));
    let optional = ForwardedOptional {
        inner: Some(Inner::new()),
    };
    let inner = optional.inner.as_ref().unwrap();
    assert!(ptr::eq(provided(&optional).unwrap(), &inner.backtrace));
    assert!(provided(&ForwardedOptional { inner: None }).is_none());
    let converted = ForwardedConverted::from(fmt::Error);
    assert!(ptr::eq(provided(&converted).unwrap(), &converted.trace));
    assert!(converted.source().unwrap().is::<fmt::Error>());
}
