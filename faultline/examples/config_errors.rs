//! A configuration loader's errors: a read error with an I/O source, a parse error with line and
//! column, a transparent public error type over an enum of causes with `#[from]` variants.
//! Each failure is printed with its whole source chain by `faultline::Report`, on one line and
//! as `main` shows it.
//!
//! Run with `cargo run -p faultline --example config_errors`.

use std::fs;
use std::io;
use std::num::ParseIntError;
use std::path::{Path, PathBuf};

use faultline::{Error, Report};

/// The file could not be read.
#[derive(Error, Debug)]
#[error("cannot read {path:?}")]
pub struct ReadError {
    path: PathBuf,
    #[source]
    cause: io::Error,
}

/// A line of the file is not `key = value`, or its value does not parse.
#[derive(Error, Debug)]
#[error("{path}:{line}:{column}: {message}")]
pub struct ParseError {
    path: PathBuf,
    line: usize,
    column: usize,
    message: String,
    #[source]
    cause: Option<ParseIntError>,
}

/// A value parsed but is not allowed.
#[derive(Error, Debug)]
#[error("{value} is not in {min}..={max}")]
pub struct RangeError {
    value: u64,
    min: u64,
    max: u64,
}

/// Every way loading can fail.
#[derive(Error, Debug)]
pub enum ErrorKind {
    #[error(transparent)]
    Read(#[from] ReadError),
    #[error("invalid configuration")]
    Parse(#[from] ParseError),
    #[error("missing required key `{0}`")]
    Missing(&'static str),
    #[error("setting `{key}` is out of range")]
    Range {
        key: &'static str,
        #[source]
        cause: RangeError,
    },
}

/// The loader's public error: what went wrong is the kind's business, the message and source
/// chain are the kind's own.
#[derive(Error, Debug)]
#[error(transparent)]
pub struct LoadError(#[from] ErrorKind);

impl LoadError {
    /// What went wrong.
    pub fn kind(&self) -> &ErrorKind {
        &self.0
    }
}

/// A loaded configuration.
#[derive(Debug)]
pub struct Config {
    pub name: String,
    pub port: u16,
    pub workers: u64,
}

/// Reads and parses the configuration file at `path`.
pub fn load(path: &Path) -> Result<Config, LoadError> {
    let text = fs::read_to_string(path).map_err(|cause| ReadError {
        path: path.to_owned(),
        cause,
    });
    Ok(parse(path, &text.map_err(ErrorKind::from)?)?)
}

/// Parses configuration text; `path` is only used in messages.
pub fn parse(path: &Path, text: &str) -> Result<Config, ErrorKind> {
    let mut name = None;
    let mut port = None;
    let mut workers = None;
    for (index, raw) in text.lines().enumerate() {
        let line = raw.trim_start();
        if line.is_empty() || line.starts_with('#') {
            continue;
        }
        let at = |column: usize, message: String, cause: Option<ParseIntError>| ParseError {
            path: path.to_owned(),
            line: index + 1,
            column: raw.len() - line.len() + column,
            message,
            cause,
        };
        let equals = match line.find('=') {
            Some(equals) => equals,
            None => {
                return Err(at(1, format!("expected `key = value`, found {:?}", line), None).into())
            }
        };
        let key = line[..equals].trim();
        let value = line[equals + 1..].trim();
        let value_column =
            equals + 2 + (line[equals + 1..].len() - line[equals + 1..].trim_start().len());
        let number = |value: &str| {
            value
                .parse::<u64>()
                .map_err(|cause| at(value_column, format!("`{key}` needs a number"), Some(cause)))
        };
        match key {
            "name" => name = Some(value.to_owned()),
            "port" => port = Some(number(value)?),
            "workers" => workers = Some(number(value)?),
            _ => return Err(at(1, format!("unknown key `{key}`"), None).into()),
        }
    }
    let port = port.ok_or(ErrorKind::Missing("port"))?;
    let port = u16::try_from(port)
        .ok()
        .filter(|port| *port != 0)
        .ok_or(ErrorKind::Range {
            key: "port",
            cause: RangeError {
                value: port,
                min: 1,
                max: u64::from(u16::MAX),
            },
        })?;
    Ok(Config {
        name: name.ok_or(ErrorKind::Missing("name"))?,
        port,
        workers: workers.unwrap_or(4),
    })
}

/// Prints a result; a failure's report names the line of the call as where it was made.
#[track_caller]
fn show(title: &str, result: Result<Config, LoadError>) {
    println!("== {title}");
    match result {
        Ok(config) => println!("loaded {config:?}"),
        Err(error) => {
            // One line for a log, then the whole story as `main` prints it (with RUST_BACKTRACE=1
            // a backtrace follows). The report gives the error back: `kind` is the error's.
            let report = Report::new(error);
            println!("(kind: {})", kind_name(report.kind()));
            println!("{report}");
            println!("{report:?}");
        }
    }
    println!();
}

fn kind_name(kind: &ErrorKind) -> &'static str {
    match kind {
        ErrorKind::Read(_) => "read",
        ErrorKind::Parse(_) => "parse",
        ErrorKind::Missing(_) => "missing",
        ErrorKind::Range { .. } => "range",
    }
}

fn from_text(path: &str, text: &str) -> Result<Config, LoadError> {
    Ok(parse(Path::new(path), text)?)
}

fn main() -> Result<(), Report> {
    show(
        "a file that is not there",
        load(Path::new("/nonexistent/faultline/app.conf")),
    );
    show(
        "a line without `=`",
        from_text("app.conf", "name = demo\nport 8080\n"),
    );
    show(
        "a value that is not a number",
        from_text("app.conf", "name = demo\n  port = eighty\n"),
    );
    show("a missing key", from_text("app.conf", "name = demo\n"));
    show(
        "a value out of range",
        from_text("app.conf", "name = demo\nport = 70000\n"),
    );
    show(
        "a good file",
        from_text(
            "app.conf",
            "# demo\nname = demo\nport = 8080\nworkers = 8\n",
        ),
    );
    // `main` itself returns a report: a failure prints it on stderr and exits with status 1.
    let config = from_text("app.conf", "name = demo\nport = 8080\n")?;
    println!("main: loaded {} on port {}", config.name, config.port);
    Ok(())
}
