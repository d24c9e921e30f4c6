//! Field placeholders in messages print exactly what `format!` prints for the field.

#![allow(dead_code)]

use faultline::Error;

/// Derives a one-field struct with the message `$fmt` (naming the field `x`) and checks its
/// `to_string()` against `format!` of the same string with the field's value as `x`.
macro_rules! assert_form {
    ($fmt:tt, $ty:ty, $value:expr) => {{
        #[derive(Error, Debug)]
        #[error($fmt)]
        struct Form {
            x: $ty,
        }
        let error = Form { x: $value };
        assert_eq!(
            error.to_string(),
            format!($fmt, x = &error.x),
            "message {}",
            $fmt
        );
    }};
}

#[test]
fn each_placeholder_form_prints_like_format() {
    assert_form!("{x}", f64, 1.5);
    assert_form!("{x}", String, "plain".to_owned());
    assert_form!("{x:?}", String, "quote \" and \n".to_owned());
    assert_form!("{x:#?}", Vec<(u8, &'static str)>, vec![(1, "a"), (2, "b")]);
    assert_form!("[{x:>8}]", &'static str, "ab");
    assert_form!("[{x:<6}|{x:^7}|{x:*>5}]", u16, 42);
    assert_form!("{x:08.3}", f64, -12.34567);
    assert_form!("{x:+}", i32, 7);
    assert_form!("{x:x}", u32, 0xbeef);
    assert_form!("{x:#X}", u32, 0xbeef);
    assert_form!("{x:o}", u8, 8);
    assert_form!("{x:#b}", u8, 5);
    assert_form!("{x:e}", f64, 1234.5);
    assert_form!("{x:E}", f32, 0.00025);
    assert_form!("{x:}", u8, 9);
}

#[derive(Error, Debug)]
#[error("at {x:p}")]
struct Pointed {
    x: &'static u8,
}

#[derive(Error, Debug)]
#[error("{0:p} / {1:p}")]
struct PointedTuple(Box<u32>, &'static str);

#[test]
fn pointer_placeholder_prints_the_fields_own_pointer() {
    static BYTE: u8 = 3;
    let error = Pointed { x: &BYTE };
    assert_eq!(error.to_string(), format!("at {:p}", error.x));
    assert_eq!(error.to_string(), format!("at {:p}", &BYTE));

    let error = PointedTuple(Box::new(1), "s");
    assert_eq!(error.to_string(), format!("{:p} / {:p}", error.0, error.1));
}

#[derive(Error, Debug)]
#[error("{name} is {name:?}; again {name}, {count:>3} of {count}")]
struct Twice {
    name: String,
    count: usize,
}

#[derive(Error, Debug)]
#[error("read {0}: {1:?} ({1:x}, {0})")]
struct TupleTwice(String, u32);

#[test]
fn a_field_used_twice() {
    let error = Twice {
        name: "cfg".into(),
        count: 2,
    };
    assert_eq!(error.to_string(), "cfg is \"cfg\"; again cfg,   2 of 2");
    let error = TupleTwice("a.txt".into(), 26);
    assert_eq!(error.to_string(), "read a.txt: 26 (1a, a.txt)");
}

#[derive(Error, Debug)]
#[error("{x} and {y}", x = "explicit")]
struct UserArgWins {
    x: u8,
    y: u8,
}

#[derive(Error, Debug)]
#[error(
    "{x}/{__display_x}/{___display_x}",
    __display_x = "two",
    ___display_x = "three"
)]
struct ArgNamedLikeTheVariable {
    x: u8,
}

#[derive(Error, Debug)]
#[error("{type} {type:?}", r#type = "arg")]
struct RawNamedArg {
    r#type: u8,
}

#[derive(Error, Debug)]
#[error("{type} {fn:?}")]
struct RawField {
    r#type: &'static str,
    r#fn: u8,
}

#[test]
fn user_named_arguments_win_over_fields() {
    assert_eq!(UserArgWins { x: 1, y: 2 }.to_string(), "explicit and 2");
    assert_eq!(ArgNamedLikeTheVariable { x: 1 }.to_string(), "1/two/three");
    assert_eq!(RawNamedArg { r#type: 5 }.to_string(), "arg \"arg\"");
    assert_eq!(
        RawField {
            r#type: "t",
            r#fn: 4
        }
        .to_string(),
        "t 4"
    );
}

#[derive(Error, Debug)]
#[error("{} then {0} then {}", 1, 2)]
struct PositionalOnNamed {
    field: u8,
}

#[derive(Error, Debug)]
#[error("{{x}} {{{x}}} }}{{")]
struct Escapes {
    x: u8,
}

const LIMIT: u8 = 10;

#[derive(Error, Debug)]
#[error("{x} over {LIMIT}")]
struct Captured {
    x: u8,
}

#[test]
fn everything_else_reaches_format_as_written() {
    assert_eq!(
        PositionalOnNamed { field: 0 }.to_string(),
        "1 then 1 then 2"
    );
    assert_eq!(Escapes { x: 7 }.to_string(), "{x} {7} }{");
    assert_eq!(Captured { x: 12 }.to_string(), "12 over 10");
}

#[derive(Error, Debug)]
#[error("failed: {0}")]
enum Inherited {
    Small(u8),
    Text(String),
    #[error("own {x:?}")]
    Own {
        x: u8,
    },
}

#[derive(Error, Debug)]
#[error("at {pos} ({pos:?})")]
enum InheritedNamed {
    Line { pos: u32 },
    Name { extra: bool, pos: String },
}

#[test]
fn inherited_enum_messages_resolve_per_variant() {
    assert_eq!(Inherited::Small(3).to_string(), "failed: 3");
    assert_eq!(Inherited::Text("disk".into()).to_string(), "failed: disk");
    assert_eq!(Inherited::Own { x: 1 }.to_string(), "own 1");
    assert_eq!(InheritedNamed::Line { pos: 4 }.to_string(), "at 4 (4)");
    assert_eq!(
        InheritedNamed::Name {
            extra: true,
            pos: "p".into()
        }
        .to_string(),
        "at p (\"p\")"
    );
}
