//! Every item shape: unit, tuple and named structs, enums with all variant shapes, an enum
//! without variants, raw identifiers, hand-written Display, and a module without the prelude.
#![deny(warnings)]
#![forbid(unsafe_code)]

use std::error::Error as StdError;
use std::fmt;
use std::io;

use faultline::Error;

fn assert_error<E: StdError + Send + Sync + 'static>() {}

#[derive(Error, Debug)]
#[error("unit")]
pub struct Unit;

#[derive(Error, Debug)]
#[error("tuple {}", .0)]
pub struct Tuple(pub u8);

#[derive(Error, Debug)]
#[error("named {}", .a)]
pub struct Named {
    pub a: u8,
}

#[derive(Error, Debug)]
pub enum Never {}

#[derive(Error, Debug)]
pub enum AllShapes {
    #[error("unit")]
    Unit,
    #[error("empty tuple")]
    EmptyTuple(),
    #[error("empty braces")]
    EmptyBraces {},
    #[error("tuple")]
    Tuple(#[source] io::Error, u8),
    #[error("named")]
    Named { code: u8, source: io::Error },
}

#[derive(Error, Debug)]
#[error(transparent)]
pub enum AllTransparent {
    Io(io::Error),
    Fmt(fmt::Error),
}

#[test]
fn structs_and_enums() {
    assert_eq!(Unit.to_string(), "unit");
    assert_eq!(Tuple(3).to_string(), "tuple 3");
    assert_eq!(Named { a: 4 }.to_string(), "named 4");
    assert_error::<Never>();
    assert_eq!(AllShapes::Unit.to_string(), "unit");
    assert_eq!(AllShapes::EmptyTuple().to_string(), "empty tuple");
    assert_eq!(AllShapes::EmptyBraces {}.to_string(), "empty braces");
    let tuple = AllShapes::Tuple(io::Error::other("t"), 1);
    assert_eq!(tuple.source().unwrap().to_string(), "t");
    let named = AllShapes::Named {
        code: 2,
        source: io::Error::other("n"),
    };
    assert_eq!(named.source().unwrap().to_string(), "n");
    assert!(AllShapes::Unit.source().is_none());
    if let AllShapes::Tuple(_, code) | AllShapes::Named { code, .. } = tuple {
        assert_eq!(code, 1);
    }
    let io = AllTransparent::Io(io::Error::other("io"));
    assert_eq!(io.to_string(), "io");
    assert_eq!(
        AllTransparent::Fmt(fmt::Error).to_string(),
        fmt::Error.to_string()
    );
}

#[derive(Error, Debug)]
#[error("raw {}", .r#type)]
pub struct r#Raw {
    r#type: u8,
    #[source]
    r#match: io::Error,
}

#[derive(Error, Debug)]
pub enum r#RawEnum {
    #[error("loop {}", .0)]
    r#Loop(u8),
    #[error("from")]
    r#Fn(#[from] fmt::Error),
}

#[test]
fn raw_identifiers() {
    let raw = r#Raw {
        r#type: 1,
        r#match: io::Error::other("m"),
    };
    assert_eq!(raw.to_string(), "raw 1");
    assert_eq!(raw.source().unwrap().to_string(), "m");
    assert_eq!(RawEnum::Loop(2).to_string(), "loop 2");
    assert!(matches!(RawEnum::from(fmt::Error), RawEnum::Fn(_)));
}

/// No message: the error trait is derived and Display is written by hand.
#[derive(Error, Debug)]
pub struct HandWritten {
    #[from]
    source: io::Error,
}

impl fmt::Display for HandWritten {
    fn fmt(&self, formatter: &mut fmt::Formatter) -> fmt::Result {
        write!(formatter, "hand written ({})", self.source)
    }
}

#[test]
fn display_written_by_hand() {
    let error = HandWritten::from(io::Error::other("x"));
    assert_eq!(error.to_string(), "hand written (x)");
    assert!(error.source().is_some());
}

/// Generated code names everything by absolute path, so a module without the prelude and with
/// look-alike names in scope still compiles.
mod no_prelude {
    #![no_implicit_prelude]

    #[allow(dead_code)]
    struct Option;
    #[allow(dead_code)]
    struct Some;
    #[allow(dead_code)]
    trait Display {}
    #[allow(dead_code)]
    mod core {}

    #[derive(::faultline::Error, ::std::fmt::Debug)]
    #[error("no prelude {}", .code)]
    pub struct Plain {
        pub code: u8,
        #[source]
        pub cause: ::std::io::Error,
    }

    #[derive(::faultline::Error, ::std::fmt::Debug)]
    pub enum Choice<T> {
        #[error("wrapped {0}")]
        Wrapped(T),
        #[error("io")]
        Io(#[from] ::std::io::Error),
        #[error(transparent)]
        Forward(
            ::std::boxed::Box<dyn ::std::error::Error + ::std::marker::Send + ::std::marker::Sync>,
        ),
        #[error("optional")]
        Optional(#[source] ::std::option::Option<::std::fmt::Error>),
    }
}

#[test]
fn without_the_prelude() {
    let plain = no_prelude::Plain {
        code: 9,
        cause: io::Error::other("c"),
    };
    assert_eq!(plain.to_string(), "no prelude 9");
    assert_eq!(plain.source().unwrap().to_string(), "c");
    let choice: no_prelude::Choice<u8> = no_prelude::Choice::Wrapped(1);
    assert_eq!(choice.to_string(), "wrapped 1");
    let io: no_prelude::Choice<u8> = io::Error::other("i").into();
    assert!(io.source().is_some());
    let optional: no_prelude::Choice<u8> = no_prelude::Choice::Optional(None);
    assert!(optional.source().is_none());
    let forward: no_prelude::Choice<u8> = no_prelude::Choice::Forward(Box::new(fmt::Error));
    assert_eq!(forward.to_string(), fmt::Error.to_string());
}
