//! `faultline::Report`: the chain on one line and as a list, the repeated-text rule, locations
//! and backtraces. Runs on stable and, with `provide`, in the bootstrap pass.
#![cfg_attr(error_generic_member_access, feature(error_generic_member_access))]
#![deny(warnings)]
#![forbid(unsafe_code)]
// The tests run on current compilers only; backtrace fields need 1.65.
#![allow(clippy::incompatible_msrv)]

use std::backtrace::Backtrace;
use std::error::Error as StdError;
use std::fmt;
use std::io;
use std::panic::Location;

use faultline::{Error, Report};

fn not_found() -> io::Error {
    io::Error::new(io::ErrorKind::NotFound, "No such file or directory")
}

#[derive(Error, Debug)]
#[error("cannot read {path:?}")]
pub struct ReadError {
    path: &'static str,
    #[source]
    cause: io::Error,
}

#[derive(Error, Debug)]
pub enum LoadError {
    #[error("cannot load config")]
    Read(#[from] ReadError),
    #[error(transparent)]
    Other(#[from] Box<dyn StdError + Send + Sync>),
}

/// A transparent public type over the enum: it adds no layer to the chain.
#[derive(Error, Debug)]
#[error(transparent)]
pub struct PublicError(#[from] LoadError);

#[derive(Error, Debug)]
#[error("step {step} failed")]
pub struct StepError {
    step: u32,
    #[source]
    cause: Box<dyn StdError + Send + Sync>,
}

/// The report's text without the backtrace, which depends on the environment of the run.
fn chain(text: String) -> String {
    match text.find("\n\nStack backtrace:") {
        Some(at) => text[..at].to_owned(),
        None => text,
    }
}

/// Text, location of the report and the report, for a report made on the line of the call.
#[track_caller]
fn report_here<E: StdError + Send + Sync + 'static>(error: E) -> (Report, String) {
    let report: Report = error.into();
    let at = report.location().to_string();
    (report, at)
}

fn read_error() -> ReadError {
    ReadError {
        path: "app.toml",
        cause: not_found(),
    }
}

#[test]
fn chains_of_one_two_and_five() {
    let (one, at) = report_here(not_found());
    assert_eq!(one.to_string(), "No such file or directory");
    assert_eq!(
        chain(format!("{one:?}")),
        format!("No such file or directory at {at}")
    );

    let (two, at) = report_here(read_error());
    assert_eq!(
        two.to_string(),
        r#"cannot read "app.toml": No such file or directory"#
    );
    let full =
        format!("cannot read \"app.toml\" at {at}\n\nCaused by:\n    1: No such file or directory");
    assert_eq!(chain(format!("{two:?}")), full);
    assert_eq!(chain(format!("{two:#}")), full);

    // Derived, boxed and std errors, five deep, under a transparent layer.
    let boxed: Box<dyn StdError + Send + Sync> = Box::new(StepError {
        step: 3,
        cause: Box::new(PublicError::from(LoadError::from(read_error()))),
    });
    let five = StepError {
        step: 4,
        cause: Box::new(PublicError::from(LoadError::from(boxed))),
    };
    let (five, at) = report_here(five);
    assert_eq!(
        five.to_string(),
        r#"step 4 failed: step 3 failed: cannot load config: cannot read "app.toml": No such file or directory"#
    );
    assert_eq!(
        chain(format!("{five:?}")),
        format!(
            "step 4 failed at {at}\n\nCaused by:\n    1: step 3 failed\n    2: cannot load config\n    \
             3: cannot read \"app.toml\"\n    4: No such file or directory"
        )
    );
}

#[derive(Error, Debug)]
pub enum Repeating {
    #[error("{0}")]
    Forwarded(#[source] io::Error),
    #[error("read failed: {source}")]
    Appended { source: io::Error },
    #[error("read failed ({source})")]
    Enclosed { source: io::Error },
}

#[derive(Error, Debug)]
#[error("saving: {0}")]
pub struct Saving(#[source] Repeating);

#[test]
fn repeated_text_is_cut_unless_kept() {
    let disk = || io::Error::new(io::ErrorKind::Other, "disk full");
    // (error, one line, causes of the full form, one line with the text kept)
    let cases: Vec<(Repeating, &str, &str, &str)> = vec![
        (
            Repeating::Forwarded(disk()),
            "disk full",
            "",
            "disk full: disk full",
        ),
        (
            Repeating::Appended { source: disk() },
            "read failed: disk full",
            "\n\nCaused by:\n    1: disk full",
            "read failed: disk full: disk full",
        ),
        (
            Repeating::Enclosed { source: disk() },
            "read failed (disk full): disk full",
            "\n\nCaused by:\n    1: disk full",
            "read failed (disk full): disk full",
        ),
    ];
    for (error, line, causes, kept) in cases {
        let kept_report = Report::new(Repeating::from_clone(&error)).keep_repeated_text();
        let report = Report::new(error);
        let at = report.location();
        assert_eq!(report.to_string(), line);
        let head = line.split(": ").next().unwrap();
        assert_eq!(
            chain(format!("{report:?}")),
            format!("{head} at {at}{causes}")
        );
        assert_eq!(kept_report.to_string(), kept);
    }

    // Every layer repeats the one below: only the innermost text is left, shown once.
    let report = Report::new(Saving(Repeating::Forwarded(disk()))).keep_repeated_text();
    assert_eq!(
        report.to_string(),
        "saving: disk full: disk full: disk full"
    );
    let at = report.location();
    assert_eq!(
        chain(format!("{report:?}")),
        format!("saving: disk full at {at}\n\nCaused by:\n    1: disk full\n    2: disk full")
    );
    let report = Report::new(Saving(Repeating::Forwarded(disk())));
    assert_eq!(report.to_string(), "saving: disk full");
    assert_eq!(
        chain(format!("{report:?}")),
        format!(
            "saving at {}\n\nCaused by:\n    1: disk full",
            report.location()
        )
    );
}

impl Repeating {
    fn from_clone(error: &Repeating) -> Repeating {
        let copy = |e: &io::Error| io::Error::new(e.kind(), e.to_string());
        match error {
            Repeating::Forwarded(e) => Repeating::Forwarded(copy(e)),
            Repeating::Appended { source } => Repeating::Appended {
                source: copy(source),
            },
            Repeating::Enclosed { source } => Repeating::Enclosed {
                source: copy(source),
            },
        }
    }
}

#[derive(Error, Debug)]
#[error("invalid table:\n  row 3: bad\n  row 9: worse")]
pub struct TableError {
    #[source]
    cause: ParseError,
}

#[derive(Error, Debug)]
#[error("parse error\nat byte 17")]
pub struct ParseError;

#[test]
fn multi_line_messages_are_indented_under_their_number() {
    let report = Report::new(StepError {
        step: 1,
        cause: Box::new(TableError { cause: ParseError }),
    });
    assert_eq!(
        chain(format!("{report:?}")),
        format!(
            "step 1 failed at {}\n\nCaused by:\n    1: invalid table:\n         row 3: bad\n         \
             row 9: worse\n    2: parse error\n       at byte 17",
            report.location()
        )
    );
}

#[derive(Debug)]
struct Layer(u32, Option<Box<Layer>>);

impl fmt::Display for Layer {
    fn fmt(&self, formatter: &mut fmt::Formatter) -> fmt::Result {
        write!(formatter, "layer {}", self.0)
    }
}

impl StdError for Layer {
    fn source(&self) -> Option<&(dyn StdError + 'static)> {
        self.1.as_deref().map(|layer| layer as _)
    }
}

#[test]
fn numbers_are_aligned_past_nine_causes() {
    let mut layer = Layer(12, None);
    for n in (0..12).rev() {
        layer = Layer(n, Some(Box::new(layer)));
    }
    let text = chain(format!("{:?}", Report::new(layer)));
    assert!(text.contains("\n     1: layer 1\n"), "{text}");
    assert!(text.ends_with("\n    12: layer 12"), "{text}");
}

#[test]
fn the_error_comes_back_unchanged() {
    fn load() -> Result<(), Report<ReadError>> {
        Err(read_error())?;
        Ok(())
    }
    let report = load().unwrap_err();
    let line = line!() - 1;
    assert_eq!(report.path, "app.toml"); // Deref
    assert_eq!(report.inner().cause.kind(), io::ErrorKind::NotFound);
    assert_eq!(
        (report.location().file(), report.location().line()),
        (file!(), line - 3)
    );

    // Into the boxed form, keeping where it was made.
    let created_at = report.location();
    let boxed: Report = report.into();
    assert_eq!(boxed.location(), created_at);
    let inner = boxed.into_inner();
    assert!(inner.downcast_ref::<ReadError>().is_some());

    let report = Report::from_boxed("plain text".into());
    assert_eq!(report.to_string(), "plain text");
    assert_eq!(Report::new(read_error()).into_inner().path, "app.toml");
}

// Backtrace fields compile on stable too: the conversion captures them, the field is the
// user's to print.
#[derive(Error, Debug)]
#[error("query failed")]
pub struct QueryError {
    #[from]
    cause: io::Error,
    backtrace: Backtrace,
    #[location]
    location: &'static Location<'static>,
}

#[derive(Error, Debug)]
pub enum RequestError {
    #[error("request failed")]
    Query {
        #[source]
        #[backtrace]
        query: QueryError,
    },
    #[error("timed out")]
    Timeout(#[backtrace] Option<Backtrace>),
}

fn query() -> Result<(), QueryError> {
    Err(not_found())?;
    Ok(())
}

#[test]
fn backtrace_fields_compile_and_capture() {
    let error = query().unwrap_err();
    assert_eq!(error.location.line(), line!() - 7);
    // Captured or disabled, as the environment of the run says; never unsupported here.
    assert_ne!(
        error.backtrace.status(),
        std::backtrace::BacktraceStatus::Unsupported
    );
    let request = RequestError::Query { query: error };
    assert_eq!(request.source().unwrap().to_string(), "query failed");
    let timeout = RequestError::Timeout(None);
    assert!(timeout.source().is_none());
    let report = Report::new(request);
    assert_eq!(
        report.to_string(),
        "request failed: query failed: No such file or directory"
    );
}

/// Where `provide` is available: each error's own location, the deepest backtrace.
#[cfg(error_generic_member_access)]
mod provided {
    use super::*;
    use std::ptr;

    #[derive(Error, Debug)]
    #[error("cannot start")]
    pub struct StartError {
        #[from]
        source: RequestError,
        backtrace: Backtrace,
        #[location]
        location: &'static Location<'static>,
    }

    fn start() -> Result<(), StartError> {
        let query = query().unwrap_err();
        Err(RequestError::Query { query })?;
        Ok(())
    }

    #[test]
    fn locations_and_the_deepest_backtrace_come_from_inner_errors() {
        let question_line = line!() - 6;
        let report = Report::new(start().unwrap_err());
        let start = report.inner();
        let query = match &start.source {
            RequestError::Query { query } => query,
            RequestError::Timeout(_) => unreachable!(),
        };
        assert!(ptr::eq(report.backtrace().unwrap(), &query.backtrace));
        assert_eq!(start.location.line(), question_line);
        // The request error delegates to the query and has no location of its own: the
        // query's is shown once, on the query.
        assert_eq!(
            chain(format!("{report:?}")),
            format!(
                "cannot start at {}\n\nCaused by:\n    1: request failed\n    2: query failed at \
                 {}\n    3: No such file or directory",
                start.location, query.location
            )
        );
    }
}
