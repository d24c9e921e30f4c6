//! Each of the derive's messages, provoked on one variant of an enum whose other variants
//! convert with `#[from]` and are used with `?`, `Display` and `source` elsewhere in the crate,
//! is the one error rustc reports: the stubs leave no follow-on error at any use.

mod support;

use std::fs;
use std::process;
use std::thread;

/// The crate around the variant under test (`BROKEN` is replaced by it).
const CRATE: &str = r#"
use faultline::Error;
use std::error::Error as _;

#[derive(Error, Debug)]
pub enum AppError {
    #[error("cannot read")]
    Io(#[from] std::io::Error),
    #[error("not a number")]
    Parse(#[from] std::num::ParseIntError),
    #[error(transparent)]
    Utf8(#[from] std::str::Utf8Error),
    BROKEN
}

pub fn read(path: &str) -> Result<String, AppError> {
    Ok(std::fs::read_to_string(path)?)
}

pub fn number(text: &str) -> Result<u32, AppError> {
    Ok(text.parse::<u32>()?)
}

pub fn text(bytes: &[u8]) -> Result<&str, AppError> {
    Ok(std::str::from_utf8(bytes)?)
}

pub fn describe(error: &AppError) -> String {
    format!("{error}: {:?}", error.source().map(|s| s.to_string()))
}
"#;

/// Rows: the variant (with its attributes), the one message rustc must report.
const CASES: &[(&str, &str)] = &[
    ("Other,", "missing #[error(\"...\")] display attribute"),
    ("#[error] Other,", "expected attribute arguments in parentheses: #[error(...)]"),
    ("#[error = \"x\"] Other,", "expected parentheses: #[error(...)]"),
    ("#[error(b\"x\")] Other,", "expected one of: string literal, `transparent`, `fmt`"),
    ("#[error()] Other,", "unexpected end of input, expected one of: string literal, `transparent`, `fmt`"),
    ("#[error(fmt)] Other,", "unexpected end of input, expected `=`"),
    ("#[error(fmt render)] Other,", "expected `=`"),
    ("#[error(transparent, x)] Other(std::fmt::Error),", "unexpected token"),
    ("#[error(\"x\")] Other(#[source(x)] std::fmt::Error),", "unexpected token in attribute"),
    ("#[error(\"x\")] Other(#[location = 1] &'static std::panic::Location<'static>),", "unexpected token in attribute"),
    ("#[error(\"x\")] Other(#[source] #[source] std::fmt::Error),", "duplicate #[source] attribute"),
    ("#[error(\"x\")] Other(#[backtrace] #[backtrace] std::fmt::Error),", "duplicate #[backtrace] attribute"),
    ("#[error(\"x\")] Other(#[from] #[from] std::fmt::Error),", "duplicate #[from] attribute"),
    ("#[error(\"x\")] Other(#[location] #[location] &'static std::panic::Location<'static>),", "duplicate #[location] attribute"),
    ("#[error(transparent)] #[error(transparent)] Other(std::fmt::Error),", "duplicate #[error(transparent)] attribute"),
    ("#[error(fmt = f)] #[error(fmt = f)] Other,", "duplicate #[error(fmt = ...)] attribute"),
    ("#[error(\"a\")] #[error(\"b\")] Other,", "only one #[error(...)] attribute is allowed"),
    ("#[error(\"x\")] #[from] Other(std::fmt::Error),", "not expected here; the #[from] attribute belongs on a specific field"),
    ("#[error(\"x\")] #[source] Other(std::fmt::Error),", "not expected here; the #[source] attribute belongs on a specific field"),
    ("#[error(\"x\")] #[backtrace] Other(std::fmt::Error),", "not expected here; the #[backtrace] attribute belongs on a specific field"),
    ("#[error(\"x\")] #[location] Other(std::fmt::Error),", "not expected here; the #[location] attribute belongs on a specific field"),
    ("#[error(\"x\")] Other(#[error(\"y\")] u8),", "not expected here; the #[error(...)] attribute belongs on top of a struct or an enum variant"),
    ("#[error(\"x\")] Other(#[error(transparent)] std::fmt::Error),", "#[error(transparent)] needs to go outside the enum or struct, not on an individual field"),
    ("#[error(transparent)] #[error(\"x\")] Other(std::fmt::Error),", "cannot have both #[error(transparent)] and a display attribute"),
    ("#[error(transparent)] #[error(fmt = f)] Other(std::fmt::Error),", "cannot have both #[error(transparent)] and #[error(fmt = ...)]"),
    ("#[error(fmt = f)] #[error(\"x\")] Other,", "cannot have both #[error(fmt = ...)] and a format arguments attribute"),
    ("#[error(transparent)] Other(std::fmt::Error, u8),", "#[error(transparent)] requires exactly one field"),
    ("#[error(transparent)] Other(#[source] std::fmt::Error),", "transparent variant can't contain #[source]"),
    ("#[error(transparent)] Other(#[location] &'static std::panic::Location<'static>),", "transparent variant can't contain #[location]"),
    ("#[error(\"x\")] Other(#[from] std::fmt::Error, #[source] std::fmt::Error),", "#[from] is only supported on the source field, not any other field"),
    ("#[error(\"x\")] Other(#[from] std::fmt::Error, u8),", "deriving From requires no fields other than source and backtrace"),
    ("#[error(\"x\")] Other(#[from] #[location] std::fmt::Error),", "#[location] is not supported on the #[from] field"),
    ("#[error(\"x\")] Other(#[source] std::fmt::Error, #[source] std::fmt::Error),", "duplicate #[source] attribute"),
    ("#[error(\"{0}\", 1)] Other(u8),", "ambiguous reference to positional arguments by number in a tuple variant; change this to a named argument"),
    ("#[error(\"{}\", .0u8)] Other(u8),", "expected unsuffixed integer"),
];

#[test]
fn each_message_on_one_variant_is_the_only_error() {
    let workspace = support::Workspace::discover();
    let out_root = std::env::temp_dir().join(format!("faultline-one-error-{}", process::id()));
    fs::create_dir_all(&out_root).expect("a directory for the cases");
    let failures: Vec<String> = thread::scope(|scope| {
        let runs: Vec<_> = CASES
            .iter()
            .enumerate()
            .map(|(i, (variant, message))| {
                let (workspace, out_root) = (&workspace, &out_root);
                scope.spawn(move || {
                    let dir = out_root.join(i.to_string());
                    fs::create_dir_all(&dir).expect("a directory for the case");
                    let source = dir.join("lib.rs");
                    fs::write(&source, CRATE.replace("BROKEN", variant)).expect("the case");
                    let output = workspace
                        .rustc(&source)
                        .args(["--crate-type", "lib", "--edition", "2021"])
                        .args(["--error-format", "short", "--emit", "metadata"])
                        .arg("--out-dir")
                        .arg(&dir)
                        .output()
                        .expect("rustc runs");
                    let stderr = String::from_utf8_lossy(&output.stderr).into_owned();
                    let errors: Vec<&str> = stderr
                        .lines()
                        .filter(|l| l.contains(": error") && !l.contains("aborting"))
                        .collect();
                    let only =
                        errors.len() == 1 && errors[0].ends_with(&format!("error: {message}"));
                    (!only).then(|| format!("{variant}\n  want only: {message}\n{stderr}"))
                })
            })
            .collect();
        runs.into_iter()
            .filter_map(|run| run.join().expect("the case's thread"))
            .collect()
    });
    let _ = fs::remove_dir_all(&out_root);
    assert!(failures.is_empty(), "{}", failures.join("\n"));
}
