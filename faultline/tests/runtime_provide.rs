//! `FaultlineProvide`, present when the compiler accepts `error_generic_member_access` (nightly,
//! or stable with RUSTC_BOOTSTRAP=1; the build script decides).
#![cfg(error_generic_member_access)]
#![feature(error_generic_member_access)]

use std::backtrace::Backtrace;
use std::error::{request_ref, Error as StdError, Request};
use std::fmt::{self, Display};

use faultline::__private21::{Error, FaultlineProvide};

#[derive(Debug)]
struct Inner {
    code: u32,
    backtrace: Backtrace,
}

impl Display for Inner {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
        f.write_str("inner")
    }
}

impl StdError for Inner {
    fn provide<'a>(&'a self, request: &mut Request<'a>) {
        request.provide_ref::<u32>(&self.code);
        request.provide_ref::<Backtrace>(&self.backtrace);
    }
}

/// The shapes of a generated `provide` that forwards to its source.
#[derive(Debug)]
struct Outer {
    concrete: Inner,
    boxed: Box<dyn StdError + Send + Sync>,
    optional: Option<Inner>,
    which: usize,
}

impl Display for Outer {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
        f.write_str("outer")
    }
}

impl Error for Outer {
    fn provide<'a>(&'a self, request: &mut Request<'a>) {
        match self.which {
            0 => self.concrete.faultline_provide(request),
            1 => self.boxed.faultline_provide(request),
            _ => {
                if let Some(source) = &self.optional {
                    source.faultline_provide(request);
                }
            }
        }
    }
}

fn inner(code: u32) -> Inner {
    Inner {
        code,
        backtrace: Backtrace::capture(),
    }
}

fn outer(which: usize, optional: Option<Inner>) -> Outer {
    Outer {
        concrete: inner(1),
        boxed: Box::new(inner(2)),
        optional,
        which,
    }
}

#[test]
fn faultline_provide_forwards_to_each_source_shape() {
    for (which, code) in [(0, 1u32), (1, 2), (2, 3)] {
        let outer = outer(which, Some(inner(3)));
        assert_eq!(request_ref::<u32>(&outer), Some(&code), "shape {which}");
        assert!(request_ref::<Backtrace>(&outer).is_some(), "shape {which}");
    }
    assert_eq!(request_ref::<u32>(&outer(2, None)), None);
}

/// Forwards through a borrowed trait object, as an enum arm's `source` binding does.
#[derive(Debug)]
struct Borrowed<'e>(&'e (dyn StdError + Send + Sync));

impl Display for Borrowed<'_> {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
        f.write_str("borrowed")
    }
}

impl StdError for Borrowed<'_> {
    fn provide<'a>(&'a self, request: &mut Request<'a>) {
        let source = &self.0;
        source.faultline_provide(request);
    }
}

#[test]
fn faultline_provide_serves_borrowed_trait_objects() {
    let error = inner(9);
    assert_eq!(request_ref::<u32>(&Borrowed(&error)), Some(&9));
}
