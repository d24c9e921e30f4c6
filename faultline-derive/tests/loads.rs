//! The derive loads into rustc and expands items of every shape into code that compiles.

#![allow(dead_code)]

use faultline_derive::Error;
use std::fmt::Debug;

#[derive(Error, Debug)]
#[error("unit")]
pub struct Unit;

#[derive(Error, Debug)]
#[error("tuple {0}")]
pub struct Tuple(u32, String);

#[derive(Error, Debug)]
#[error("named {code}")]
pub struct Named {
    code: i32,
    r#type: &'static str,
}

#[derive(Error, Debug)]
#[error("generic {0:?}")]
pub struct Generic<'a, T: Debug + 'a, const N: usize>(&'a [T; N]);

#[derive(Error, Debug)]
#[error("where {value:?}")]
pub struct WithWhere<T>
where
    T: Debug,
{
    value: T,
}

#[derive(Error, Debug)]
pub enum Enum {
    #[error("unit variant")]
    Unit,
    #[error("tuple variant {0}")]
    Tuple(u8),
    #[error("struct variant {x}")]
    Struct { x: u16 },
}

#[derive(Error, Debug)]
#[repr(u8)]
pub enum Discriminants {
    #[error("first")]
    First = 1,
    #[error("second")]
    Second = 2 + 3,
}

#[derive(Error, Debug)]
pub enum GenericEnum<E: Debug> {
    #[error("wrapped {0:?}")]
    Wrapped(E),
}

#[derive(Error, Debug)]
#[error("io")]
pub struct WithSource {
    #[source]
    cause: std::io::Error,
}

#[derive(Error, Debug)]
pub enum WithFrom {
    #[error("io")]
    Io(#[from] std::io::Error),
    #[error(transparent)]
    Other(Box<dyn std::error::Error + Send + Sync>),
}

macro_rules! error_with_field {
    ($name:ident, $t:ty) => {
        #[derive(Error, Debug)]
        #[error("generated {0:?}")]
        pub struct $name($t);
    };
}
error_with_field!(FromMacro, Vec<u8>);
error_with_field!(FromMacroPath, std::num::ParseIntError);

macro_rules! error_with_crate_path {
    ($name:ident) => {
        #[derive(Error, Debug)]
        #[error("through $crate")]
        pub struct $name(#[source] $crate::Tuple);
    };
}
error_with_crate_path!(ThroughCrate);

#[test]
fn derived_types_display_their_messages() {
    assert_eq!(Unit.to_string(), "unit");
    assert_eq!(Tuple(7, String::new()).to_string(), "tuple 7");
    assert_eq!(
        Named {
            code: -1,
            r#type: ""
        }
        .to_string(),
        "named -1"
    );
    assert_eq!(Generic(&[1, 2]).to_string(), "generic [1, 2]");
    assert_eq!(WithWhere { value: 'x' }.to_string(), "where 'x'");
    assert_eq!(Enum::Struct { x: 3 }.to_string(), "struct variant 3");
    assert_eq!(Discriminants::Second as u8, 5);
    assert_eq!(Discriminants::Second.to_string(), "second");
    assert_eq!(GenericEnum::Wrapped(1).to_string(), "wrapped 1");
    assert_eq!(FromMacro(vec![1]).to_string(), "generated [1]");
    let io = std::io::Error::other("disk");
    assert_eq!(WithFrom::from(io).to_string(), "io");
    let inner = ThroughCrate(Tuple(1, String::new()));
    let source = std::error::Error::source(&inner).expect("a source");
    assert_eq!(source.to_string(), "tuple 1");
}
