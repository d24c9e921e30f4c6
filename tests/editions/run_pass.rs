//! One program that derives every stable feature and checks what it prints. The same file is
//! compiled as 2015, 2018, 2021 and 2024 code, and by the oldest supported compiler, so it keeps
//! to syntax all of them read: `extern crate` (needed in 2015), no `dyn ::path`, nothing newer
//! than Rust 1.63.

extern crate faultline;

use std::error::Error as StdError;
use std::fmt;
use std::io;
use std::num::ParseIntError;
use std::panic::Location;
use std::path::PathBuf;

use faultline::Error;

#[derive(Error, Debug)]
#[error("cannot open {path:?}")]
pub struct OpenError {
    path: PathBuf,
    #[source]
    cause: io::Error,
}

#[derive(Error, Debug)]
#[error("{path}: {count:>3} entries, mode {mode:o}, flags {flags:#x}/{flags:X}, bits {bits:b}, {ratio:e} {ratio:E}")]
pub struct Formats {
    path: PathBuf,
    count: usize,
    mode: u32,
    flags: u8,
    bits: u8,
    ratio: f64,
}

#[derive(Error, Debug)]
#[error("read {0} of {1} bytes {{partial}}")]
pub struct ShortRead(usize, usize);

#[derive(Error, Debug)]
#[error("at {0:p}")]
pub struct Located<'a>(&'a u8);

#[derive(Error, Debug)]
#[error("disconnected")]
pub struct Disconnected;

#[derive(Error, Debug)]
#[error("invalid {type} value {}: {}", .value.len(), describe(.value), type = .r#type)]
pub struct Invalid {
    r#type: &'static str,
    value: String,
}

fn describe(value: &str) -> String {
    format!("{:?}", value)
}

#[derive(Error, Debug)]
#[error("request failed")]
pub struct RequestError {
    source: Option<OpenError>,
}

#[derive(Error, Debug)]
#[error("plugin failed")]
pub struct PluginError(#[source] Box<dyn StdError + Send + Sync>);

#[derive(Error, Debug)]
#[error("config")]
pub enum ConfigError {
    Missing,
    #[error("not a number")]
    Parse(#[from] ParseIntError),
    #[error("line {line}: {message}")]
    Syntax {
        line: usize,
        message: String,
    },
    #[error(transparent)]
    Io(#[from] io::Error),
}

#[derive(Error, Debug)]
#[error(transparent)]
pub struct Opaque(#[from] ConfigError);

#[derive(Error, Debug)]
#[error("optional")]
pub struct Optional {
    #[from]
    cause: Option<ParseIntError>,
}

#[derive(Error, Debug)]
#[error(fmt = render)]
pub enum Http {
    Status {
        code: u16,
        reason: &'static str,
    },
    #[error("closed")]
    Closed,
}

fn render(code: &u16, reason: &&'static str, formatter: &mut fmt::Formatter) -> fmt::Result {
    write!(formatter, "HTTP {} ({})", code, reason)
}

#[derive(Error, Debug)]
pub enum Wrapped<E: fmt::Debug, const N: usize> {
    #[error("step {} of {}", .step, N)]
    Step {
        step: usize,
        #[source]
        cause: E,
    },
    #[error(transparent)]
    Other(E),
}

#[derive(Error, Debug)]
#[error("{key} = {value:?}")]
pub struct Pair<K, V> {
    key: K,
    value: V,
}

#[derive(Error, Debug)]
pub enum Never {}

#[derive(Error, Debug)]
#[error("cannot read at {at}")]
pub struct ReadAt {
    #[from]
    cause: io::Error,
    #[location]
    at: &'static Location<'static>,
}

#[derive(Error, Debug)]
pub enum Step<'a> {
    #[error("step {0}")]
    Named(&'a str),
    #[error("not a number")]
    Parse(#[from] ParseIntError, #[location] &'static Location<'static>),
}

fn read_at() -> Result<(), ReadAt> {
    Err(io_error("gone"))?;
    Ok(())
}
const READ_AT_LINE: u32 = line!() - 3;

fn parse_step<'a>(text: &str) -> Result<u32, Step<'a>> {
    Ok(text.parse::<u32>()?)
}
const STEP_LINE: u32 = line!() - 2;

fn chain(error: &dyn StdError) -> Vec<String> {
    let mut out = vec![error.to_string()];
    let mut next = error.source();
    while let Some(error) = next {
        out.push(error.to_string());
        next = error.source();
    }
    out
}

fn io_error(text: &str) -> io::Error {
    io::Error::new(io::ErrorKind::Other, text.to_string())
}

fn parse(text: &str) -> Result<u32, ConfigError> {
    Ok(text.parse::<u32>()?)
}

fn main() {
    let open = OpenError {
        path: PathBuf::from("/etc/app.toml"),
        cause: io_error("gone"),
    };
    assert_eq!(chain(&open), ["cannot open \"/etc/app.toml\"", "gone"]);

    let formats = Formats {
        path: PathBuf::from("a"),
        count: 7,
        mode: 8,
        flags: 255,
        bits: 5,
        ratio: 1500.0,
    };
    assert_eq!(
        formats.to_string(),
        "a:   7 entries, mode 10, flags 0xff/FF, bits 101, 1.5e3 1.5E3"
    );
    assert_eq!(ShortRead(3, 8).to_string(), "read 3 of 8 bytes {partial}");
    let byte = 0u8;
    assert_eq!(Located(&byte).to_string(), format!("at {:p}", &byte));
    assert_eq!(Disconnected.to_string(), "disconnected");
    assert!(Disconnected.source().is_none());
    let invalid = Invalid {
        r#type: "port",
        value: "x1".to_string(),
    };
    assert_eq!(invalid.to_string(), "invalid port value 2: \"x1\"");

    let request = RequestError { source: Some(open) };
    assert_eq!(
        chain(&request),
        ["request failed", "cannot open \"/etc/app.toml\"", "gone"]
    );
    assert!(RequestError { source: None }.source().is_none());
    assert_eq!(
        chain(&PluginError("boxed".into())),
        ["plugin failed", "boxed"]
    );

    assert_eq!(ConfigError::Missing.to_string(), "config");
    assert_eq!(
        chain(&parse("x").unwrap_err()),
        ["not a number", "invalid digit found in string"]
    );
    let syntax = ConfigError::Syntax {
        line: 4,
        message: "no `=`".to_string(),
    };
    assert_eq!(syntax.to_string(), "line 4: no `=`");
    let io: ConfigError = io_error("disk").into();
    assert_eq!(chain(&io), ["disk"]);
    let opaque = Opaque::from(ConfigError::from(io_error("net")));
    assert_eq!(chain(&opaque), ["net"]);
    let optional = Optional::from("-".parse::<u8>().unwrap_err());
    assert_eq!(
        chain(&optional),
        ["optional", "invalid digit found in string"]
    );

    assert_eq!(
        Http::Status {
            code: 404,
            reason: "Not Found"
        }
        .to_string(),
        "HTTP 404 (Not Found)"
    );
    assert_eq!(Http::Closed.to_string(), "closed");

    let step: Wrapped<io::Error, 3> = Wrapped::Step {
        step: 2,
        cause: io_error("io"),
    };
    assert_eq!(chain(&step), ["step 2 of 3", "io"]);
    let other: Wrapped<io::Error, 3> = Wrapped::Other(io_error("inner"));
    assert_eq!(chain(&other), ["inner"]);
    assert_eq!(
        Pair {
            key: "port",
            value: -1
        }
        .to_string(),
        "port = -1"
    );

    let read = read_at().unwrap_err();
    assert_eq!((read.at.file(), read.at.line()), (file!(), READ_AT_LINE));
    assert_eq!(read.to_string(), format!("cannot read at {}", read.at));
    assert_eq!(chain(&read)[1], "gone");
    match parse_step("x").unwrap_err() {
        Step::Parse(_, at) => assert_eq!((at.file(), at.line()), (file!(), STEP_LINE)),
        other => panic!("{:?}", other),
    }
    assert_eq!(Step::Named("one").to_string(), "step one");

    fn is_error<E: StdError + Send + Sync + 'static>() {}
    is_error::<Never>();
    is_error::<Opaque>();
    is_error::<Pair<String, i32>>();

    println!("run_pass: ok");
}
