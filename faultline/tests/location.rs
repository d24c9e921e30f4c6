//! `#[location]`: a generated `From` records where the conversion happened, `?` included.
#![deny(warnings)]
#![forbid(unsafe_code)]

use std::error::Error as StdError;
use std::fmt;
use std::io;
use std::marker::PhantomData;
use std::num::ParseIntError;
use std::panic::Location;

use faultline::Error;

type Here = &'static core::panic::Location<'static>;

#[derive(Error, Debug)]
#[error("read failed at {location}")]
pub struct ReadError {
    #[from]
    cause: io::Error,
    #[location]
    location: &'static Location<'static>,
}

#[derive(Error, Debug)]
pub enum AppError {
    #[error("io")]
    Io(
        #[from] io::Error,
        #[location] &'static ::std::panic::Location<'static>,
    ),
    #[error("number at {at}")]
    Number {
        #[location]
        at: Here,
        #[from]
        source: ParseIntError,
    },
    #[error("format")]
    Format(#[from] fmt::Error),
    /// Without `#[from]` the location is an ordinary field, filled by whoever builds the value.
    #[error("missing {name} at {at}")]
    Missing {
        name: String,
        #[location]
        at: Here,
    },
}

#[derive(Error, Debug)]
#[error("optional")]
pub struct OptionalFrom {
    #[from]
    cause: Option<ParseIntError>,
    #[location]
    at: Here,
}

/// A generic source: the location sits beside a field whose type is the parameter.
#[derive(Error, Debug)]
#[error("wrapped at {at}: {inner}")]
pub struct Wrapped<T: StdError + 'static> {
    #[from]
    inner: T,
    #[location]
    at: Here,
}

/// A lifetime and a type parameter on the enum; only one variant converts.
#[derive(Error, Debug)]
pub enum Borrowed<'a, T: fmt::Debug> {
    #[error("{text}")]
    Text {
        text: &'a str,
        marker: PhantomData<T>,
    },
    #[error("io")]
    Io(#[from] io::Error, #[location] Here),
}

fn fail_io() -> io::Result<()> {
    Err(io::Error::new(io::ErrorKind::NotFound, "gone"))
}

// Each helper is followed by the line of its `?`, which the location must name.

fn read() -> Result<(), ReadError> {
    fail_io()?;
    Ok(())
}
const READ_LINE: u32 = line!() - 3;

fn parse(text: &str) -> Result<u32, AppError> {
    Ok(text.parse::<u32>()?)
}
const PARSE_LINE: u32 = line!() - 2;

fn open() -> Result<(), AppError> {
    fail_io()?;
    Ok(())
}
const OPEN_LINE: u32 = line!() - 3;

fn parse_optional(text: &str) -> Result<u32, OptionalFrom> {
    Ok(text.parse::<u32>()?)
}
const PARSE_OPTIONAL_LINE: u32 = line!() - 2;

fn wrap() -> Result<(), Wrapped<io::Error>> {
    fail_io()?;
    Ok(())
}
const WRAP_LINE: u32 = line!() - 3;

fn borrowed<'a>() -> Result<(), Borrowed<'a, u8>> {
    fail_io()?;
    Ok(())
}
const BORROWED_LINE: u32 = line!() - 3;

fn assert_here(location: &Location<'_>, line: u32) {
    assert_eq!(location.file(), file!());
    assert_eq!(location.line(), line);
}

#[test]
fn struct_records_the_question_mark() {
    let error = read().unwrap_err();
    assert_here(error.location, READ_LINE);
    assert_eq!(error.cause.kind(), io::ErrorKind::NotFound);
}

#[test]
fn enum_variants_record_the_question_mark() {
    let error = parse("twelve").unwrap_err();
    let AppError::Number { at, .. } = &error else {
        panic!("{error:?}")
    };
    assert_here(at, PARSE_LINE);

    let error = open().unwrap_err();
    let AppError::Io(_, at) = &error else {
        panic!("{error:?}")
    };
    assert_here(at, OPEN_LINE);

    // A variant without a location converts as before.
    assert!(matches!(AppError::from(fmt::Error), AppError::Format(_)));
}

#[test]
fn a_direct_call_records_its_own_line() {
    let (error, line) = (ReadError::from(io::Error::other("x")), line!());
    assert_here(error.location, line);
    let (error, line) = (Wrapped::from(fmt::Error), line!());
    assert_here(error.at, line);
}

#[test]
fn location_in_a_message() {
    let error = read().unwrap_err();
    let location = error.location;
    assert_eq!(
        error.to_string(),
        format!(
            "read failed at {}:{}:{}",
            file!(),
            READ_LINE,
            location.column()
        )
    );
    let error = parse("x").unwrap_err();
    assert_eq!(
        error.to_string(),
        format!("number at {}:{}:", file!(), PARSE_LINE) + &column_of(&error)
    );
    let here = Location::caller();
    let missing = AppError::Missing {
        name: "key".to_owned(),
        at: here,
    };
    assert_eq!(missing.to_string(), format!("missing key at {here}"));
}

fn column_of(error: &AppError) -> String {
    match error {
        AppError::Number { at, .. } | AppError::Missing { at, .. } => at.column().to_string(),
        AppError::Io(_, at) => at.column().to_string(),
        AppError::Format(_) => String::new(),
    }
}

#[test]
fn location_is_never_the_source() {
    let error = read().unwrap_err();
    assert!(error.source().unwrap().is::<io::Error>());
    let missing = AppError::Missing {
        name: String::new(),
        at: Location::caller(),
    };
    assert!(missing.source().is_none());
}

#[test]
fn optional_source_and_generics() {
    let error = parse_optional("x").unwrap_err();
    assert!(error.cause.is_some());
    assert_here(error.at, PARSE_OPTIONAL_LINE);

    let error = wrap().unwrap_err();
    assert_here(error.at, WRAP_LINE);
    assert!(error.source().unwrap().is::<io::Error>());
    assert_eq!(error.to_string(), format!("wrapped at {}: gone", error.at));

    let error = borrowed().unwrap_err();
    let Borrowed::Io(_, at) = &error else {
        panic!("{error:?}")
    };
    assert_here(at, BORROWED_LINE);
    let text: Borrowed<'_, u8> = Borrowed::Text {
        text: "borrowed",
        marker: PhantomData,
    };
    assert_eq!(text.to_string(), "borrowed");
}
