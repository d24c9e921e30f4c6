//! Messages: plain text, explicit arguments, leading-dot field references, field placeholders,
//! `fmt = path` renderers and transparent forwarding of Display.
#![deny(warnings)]
#![forbid(unsafe_code)]

use std::fmt;
use std::io;
use std::path::PathBuf;

use faultline::Error;

#[derive(Error, Debug)]
#[error("disconnected")]
pub struct Disconnected;

#[derive(Error, Debug)]
#[error("literal {{braces}} stay")]
pub struct EscapedBraces;

#[derive(Error, Debug)]
#[error("trailing comma")]
pub struct TrailingComma;

#[derive(Error, Debug)]
#[error("{}:{}: {}", .path.display(), .line, .reason)]
pub struct Located {
    path: PathBuf,
    line: u32,
    reason: String,
}

#[derive(Error, Debug)]
#[error("{} at {}, {}", .0, .1.0, .1.1)]
pub struct Nested(&'static str, (u32, u32));

#[derive(Error, Debug)]
#[error("{} item(s), first {:?}", .items.len(), .items.first())]
pub struct Expressions {
    items: Vec<u8>,
}

#[derive(Error, Debug)]
#[error("code {code:#06x} ({name})", code = .code, name = NAME)]
pub struct NamedArguments {
    code: u16,
}

const NAME: &str = "reset";

#[derive(Error, Debug)]
pub enum Variants {
    #[error("unit")]
    Unit,
    #[error("tuple {} {:?}", .0, .1)]
    Tuple(u8, &'static str),
    #[error("named {}", .id)]
    Named { id: u32 },
}

#[test]
fn plain_messages() {
    assert_eq!(Disconnected.to_string(), "disconnected");
    assert_eq!(EscapedBraces.to_string(), "literal {braces} stay");
    assert_eq!(TrailingComma.to_string(), "trailing comma");
}

#[test]
fn explicit_arguments_and_leading_dots() {
    let located = Located {
        path: PathBuf::from("conf/app.toml"),
        line: 7,
        reason: "unknown key".into(),
    };
    assert_eq!(located.to_string(), "conf/app.toml:7: unknown key");
    assert_eq!(Nested("origin", (3, 4)).to_string(), "origin at 3, 4");
    assert_eq!(
        Expressions { items: vec![9, 8] }.to_string(),
        "2 item(s), first Some(9)"
    );
    assert_eq!(
        NamedArguments { code: 0x2a }.to_string(),
        "code 0x002a (reset)"
    );
}

#[test]
fn enum_messages_per_variant() {
    assert_eq!(Variants::Unit.to_string(), "unit");
    assert_eq!(Variants::Tuple(1, "x").to_string(), "tuple 1 \"x\"");
    assert_eq!(Variants::Named { id: 5 }.to_string(), "named 5");
}

// Placeholders that name fields, rewritten into bound format variables.

#[derive(Error, Debug)]
#[error("cannot open {path:?}: {reason}")]
pub struct Shorthand {
    path: PathBuf,
    reason: String,
}

#[derive(Error, Debug)]
#[error("bad path {path}")]
pub struct PathDisplay {
    path: PathBuf,
}

#[derive(Error, Debug)]
#[error("{0} then {1:?} then {0}")]
pub struct Positional(u8, &'static str);

#[derive(Error, Debug)]
#[error("{count:>4}|{ratio:.2}|{mask:b}|{mask:o}|{mask:X}|{big:e}")]
pub struct Specs {
    count: u32,
    ratio: f64,
    mask: u8,
    big: f64,
}

#[derive(Error, Debug)]
#[error("{width_field:>width$}", width = 6)]
pub struct WidthArgument {
    width_field: u8,
}

#[derive(Error, Debug)]
#[error("{type} {}", .r#ok)]
pub struct RawFields {
    r#type: &'static str,
    r#ok: bool,
}

#[derive(Error, Debug)]
pub enum ShorthandVariants {
    #[error("missing {0}")]
    Missing(String),
    #[error("{name} is {value:?}")]
    Bad {
        name: &'static str,
        value: Option<u8>,
    },
}

// A message on the enum serves every variant without one, against that variant's own fields.
#[derive(Error, Debug)]
#[error("failed with {0}")]
pub enum Inherited {
    First(u8),
    Second(&'static str),
    #[error("its own")]
    Own,
}

#[test]
fn field_placeholders() {
    let shorthand = Shorthand {
        path: PathBuf::from("/etc/x"),
        reason: "denied".into(),
    };
    assert_eq!(shorthand.to_string(), "cannot open \"/etc/x\": denied");
    let path = PathDisplay {
        path: PathBuf::from("a/b"),
    };
    assert_eq!(path.to_string(), "bad path a/b");
    assert_eq!(Positional(4, "y").to_string(), "4 then \"y\" then 4");
    let specs = Specs {
        count: 7,
        ratio: 0.125,
        mask: 10,
        big: 1500.0,
    };
    assert_eq!(specs.to_string(), "   7|0.12|1010|12|A|1.5e3");
    assert_eq!(WidthArgument { width_field: 3 }.to_string(), "     3");
    let raw = RawFields {
        r#type: "kind",
        r#ok: true,
    };
    assert_eq!(raw.to_string(), "kind true");
    assert_eq!(
        ShorthandVariants::Missing("key".into()).to_string(),
        "missing key"
    );
    let bad = ShorthandVariants::Bad {
        name: "port",
        value: Some(3),
    };
    assert_eq!(bad.to_string(), "port is Some(3)");
    assert_eq!(Inherited::First(1).to_string(), "failed with 1");
    assert_eq!(Inherited::Second("two").to_string(), "failed with two");
    assert_eq!(Inherited::Own.to_string(), "its own");
}

// `fmt = path`: a function gets every field of the variant, then the formatter.

fn render_pair(a: &u8, b: &u8, formatter: &mut fmt::Formatter) -> fmt::Result {
    write!(formatter, "pair {}+{}", a, b)
}

fn render_unit(formatter: &mut fmt::Formatter) -> fmt::Result {
    formatter.write_str("rendered unit")
}

mod render {
    pub fn named(
        line: &u32,
        column: &u32,
        formatter: &mut std::fmt::Formatter,
    ) -> std::fmt::Result {
        write!(formatter, "at {}:{}", line, column)
    }
}

#[derive(Error, Debug)]
pub enum Rendered {
    #[error(fmt = render_pair)]
    Pair(u8, u8),
    #[error(fmt = render_unit)]
    Unit,
    #[error(fmt = render::named)]
    Named { line: u32, column: u32 },
    #[error("plain")]
    Plain,
}

#[test]
fn fmt_path_variants() {
    assert_eq!(Rendered::Pair(1, 2).to_string(), "pair 1+2");
    assert_eq!(Rendered::Unit.to_string(), "rendered unit");
    assert_eq!(Rendered::Named { line: 3, column: 9 }.to_string(), "at 3:9");
    assert_eq!(Rendered::Plain.to_string(), "plain");
}

// Transparent forwarding keeps the inner error's own formatting flags.

#[derive(Error, Debug)]
#[error(transparent)]
pub struct Forwarded(io::Error);

#[derive(Error, Debug)]
pub enum ForwardedVariant {
    #[error(transparent)]
    Io(io::Error),
    #[error(transparent)]
    Fmt { inner: fmt::Error },
}

#[test]
fn transparent_display() {
    let forwarded = Forwarded(io::Error::other("inner text"));
    assert_eq!(forwarded.to_string(), "inner text");
    let io = ForwardedVariant::Io(io::Error::other("io text"));
    assert_eq!(io.to_string(), "io text");
    let fmt = ForwardedVariant::Fmt { inner: fmt::Error };
    assert_eq!(fmt.to_string(), fmt::Error.to_string());
}
