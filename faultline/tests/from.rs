//! `From` for `#[from]` fields, used through `?`.
#![deny(warnings)]
#![forbid(unsafe_code)]

use std::error::Error as StdError;
use std::fmt;
use std::io;
use std::num::ParseIntError;

use faultline::Error;

#[derive(Error, Debug)]
#[error("read failed")]
pub struct ReadError {
    #[from]
    cause: io::Error,
}

#[derive(Error, Debug)]
#[error("tuple")]
pub struct TupleFrom(#[from] fmt::Error);

#[derive(Error, Debug)]
#[error("optional")]
pub struct OptionalFrom {
    #[from]
    cause: Option<ParseIntError>,
}

#[derive(Error, Debug)]
pub enum AppError {
    #[error("io")]
    Io(#[from] io::Error),
    #[error("number")]
    Number {
        #[from]
        source: ParseIntError,
    },
    #[error("format")]
    Format(#[from] fmt::Error),
    #[error("other {}", .0)]
    Other(&'static str),
}

fn fail_io() -> io::Result<()> {
    Err(io::Error::new(io::ErrorKind::NotFound, "gone"))
}

fn read() -> Result<(), ReadError> {
    fail_io()?;
    Ok(())
}

fn parse(text: &str) -> Result<u32, AppError> {
    Ok(text.parse::<u32>()?)
}

fn parse_optional(text: &str) -> Result<u32, OptionalFrom> {
    Ok(text.parse::<u32>()?)
}

#[test]
fn struct_from_via_question_mark() {
    let error = read().unwrap_err();
    assert_eq!(error.cause.kind(), io::ErrorKind::NotFound);
    assert_eq!(error.source().unwrap().to_string(), "gone");
    let tuple: TupleFrom = fmt::Error.into();
    assert!(tuple.source().unwrap().is::<fmt::Error>());
}

#[test]
fn optional_from_field_is_filled() {
    let error = parse_optional("x").unwrap_err();
    assert!(error.cause.is_some());
    assert!(error.source().unwrap().is::<ParseIntError>());
}

#[test]
fn enum_from_via_question_mark() {
    assert_eq!(parse("12").unwrap(), 12);
    let error = parse("twelve").unwrap_err();
    assert!(matches!(error, AppError::Number { .. }));
    assert_eq!(error.to_string(), "number");
    assert!(error.source().unwrap().is::<ParseIntError>());
    let io: AppError = io::Error::other("io").into();
    assert!(matches!(io, AppError::Io(_)));
    let format = AppError::from(fmt::Error);
    assert!(matches!(format, AppError::Format(_)));
    assert_eq!(AppError::Other("x").to_string(), "other x");
}
