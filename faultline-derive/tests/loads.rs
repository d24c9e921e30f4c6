//! The derive loads into rustc and expands items of every shape into code that compiles.

#![allow(dead_code)]

use faultline_derive::Error;
use std::fmt::{Debug, Display};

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

#[derive(Error, Debug)]
#[error(transparent)]
pub struct Transparent(#[from] std::io::Error);

#[derive(Error, Debug)]
#[error("{msg}: {}", .code + 1)]
pub struct Args {
    msg: String,
    code: i32,
}

#[derive(Error, Debug)]
#[error("generic source")]
pub struct GenericSource<E: std::error::Error + 'static> {
    #[source]
    inner: E,
}

#[derive(Error, Debug)]
pub enum WhereEnum<T, U = u8>
where
    T: Display + Debug,
    U: Debug,
{
    #[error("t = {0}")]
    T(T),
    #[error("u = {0:?}")]
    U(U),
}

#[derive(Error, Debug)]
#[error("lifetime {text}")]
pub struct Borrowed<'a, 'b: 'a> {
    text: &'a str,
    other: &'b [u8],
}

#[derive(Error, Debug)]
#[error("const {0:?}")]
pub struct ConstDefault<const N: usize = 4>([u8; N]);

#[derive(Error, Debug)]
#[error("enum level {}", 1)]
pub enum EnumLevel {
    A,
    #[error("b override")]
    B,
}

#[derive(Error, Debug)]
pub enum Transparents {
    #[error(transparent)]
    Io(#[from] std::io::Error),
    #[error("parse {0}")]
    Parse(#[from] std::num::ParseIntError),
}

macro_rules! generic_error {
    ($name:ident<$p:ident>, $t:ty) => {
        #[derive(Error, Debug)]
        #[error("generic generated {0:?}")]
        pub struct $name<$p: Debug>($t, $p);
    };
}
generic_error!(Gen<T>, Option<T>);

macro_rules! enum_error {
    ($name:ident { $($variant:ident($t:ty)),* }) => {
        #[derive(Error, Debug)]
        pub enum $name { $( #[error("{0:?}")] $variant($t), )* }
    };
}
enum_error!(Generated { A(u8), B(Vec<String>), C((i32, i32)) });

#[derive(Error, Debug)]
#[error("raw {}", .r#type)]
pub struct r#Raw {
    r#type: u8,
}

#[derive(Error, Debug)]
#[error("größe {größe}")]
pub struct Größe {
    größe: u8,
}

#[derive(Error, Debug)]
#[error("{0} {1}")]
pub struct WithAttrs(#[doc = "first"] u8, /** second */ u16);

#[derive(Error, Debug)]
#[error("dyn")]
pub struct DynSource(#[source] Box<dyn std::error::Error + Send + Sync>);

#[derive(Error, Debug)]
#[error("negative {}", -1)]
pub struct Negative;

// A variant's `fmt` function takes the variant's fields.
fn render_fmt(n: &u8, formatter: &mut std::fmt::Formatter) -> std::fmt::Result {
    write!(formatter, "custom {n}")
}

#[derive(Error, Debug)]
pub enum WithFmt {
    #[error(fmt = render_fmt)]
    Custom(u8),
    #[error("plain")]
    Plain,
}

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

#[test]
fn every_shape_expands() {
    assert_eq!(
        Args {
            msg: "m".into(),
            code: 1
        }
        .to_string(),
        "m: 2"
    );
    assert_eq!(EnumLevel::A.to_string(), "enum level 1");
    assert_eq!(EnumLevel::B.to_string(), "b override");
    assert_eq!(Gen(Some(1), 2).to_string(), "generic generated Some(1)");
    assert_eq!(Generated::C((1, 2)).to_string(), "(1, 2)");
    assert_eq!(r#Raw { r#type: 1 }.to_string(), "raw 1");
    assert_eq!(Größe { größe: 2 }.to_string(), "größe 2");
    assert_eq!(WhereEnum::<u8>::T(5).to_string(), "t = 5");
    assert_eq!(Negative.to_string(), "negative -1");
    assert_eq!(ConstDefault([1u8; 4]).to_string(), "const [1, 1, 1, 1]");
    assert_eq!(WithFmt::Custom(4).to_string(), "custom 4");
    assert_eq!(WithFmt::Plain.to_string(), "plain");
    let dyn_source = DynSource(Box::new(Unit));
    assert_eq!(
        std::error::Error::source(&dyn_source).unwrap().to_string(),
        "unit"
    );
    let transparent = Transparent::from(std::io::Error::other("inner"));
    assert_eq!(transparent.to_string(), "inner");
}
