//! End-to-end smoke cases: the derive through a real rustc, used as a user would.

use std::error::Error as _;
use std::io;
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
pub enum LoadError {
    #[error("io")]
    Io(#[from] io::Error),
    #[error("missing {0}")]
    Missing(String),
    #[error("bad path {path}")]
    BadPath { path: PathBuf },
    #[error(transparent)]
    Other(Box<dyn std::error::Error + Send + Sync>),
}

#[test]
fn struct_message_and_source() {
    let error = OpenError {
        path: PathBuf::from("/etc/app.toml"),
        cause: io::Error::new(io::ErrorKind::NotFound, "not there"),
    };
    assert_eq!(error.to_string(), "cannot open \"/etc/app.toml\"");
    assert_eq!(error.source().unwrap().to_string(), "not there");
}

#[test]
fn enum_messages_from_and_transparent() {
    let io = io::Error::other("disk");
    let from: LoadError = io.into();
    assert!(matches!(from, LoadError::Io(_)));
    assert_eq!(from.to_string(), "io");
    assert_eq!(from.source().unwrap().to_string(), "disk");

    let cases = [
        (LoadError::Missing("key".into()), "missing key"),
        (
            LoadError::BadPath {
                path: PathBuf::from("a/b"),
            },
            "bad path a/b",
        ),
        (
            LoadError::Other(Box::new(OpenError {
                path: "x".into(),
                cause: io::ErrorKind::Other.into(),
            })),
            "cannot open \"x\"",
        ),
    ];
    for (error, shown) in cases {
        assert_eq!(error.to_string(), shown);
    }
    let transparent = LoadError::Other("plain".into());
    assert!(transparent.source().is_none());
}

/// A crate's own `Error` type beside the imported derive: the derive lives in the macro namespace
/// only, so the names do not collide.
mod own_error_type {
    use faultline::Error;

    #[derive(Error, Debug)]
    pub enum Error {
        #[error("own {0}")]
        Own(u8),
    }

    #[derive(Error, Debug)]
    #[error("wrapper")]
    pub struct Wrapper(#[from] pub Error);

    pub fn make() -> Result<(), Error> {
        Err(Error::Own(3))
    }
}

#[test]
fn own_error_type_beside_the_derive() {
    let error = own_error_type::make().unwrap_err();
    assert_eq!(error.to_string(), "own 3");
    let wrapper = own_error_type::Wrapper::from(error);
    assert_eq!(wrapper.source().unwrap().to_string(), "own 3");
}
