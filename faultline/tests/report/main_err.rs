// A program whose `main` returns a report: built and run by tests/report_main.rs.
#![cfg_attr(error_generic_member_access, feature(error_generic_member_access))]
use std::backtrace::Backtrace;
use std::io;

use faultline::Error;

#[derive(Error, Debug)]
#[error("cannot read {path:?}")]
pub struct ReadError {
    path: &'static str,
    #[source]
    cause: io::Error,
}

#[derive(Error, Debug)]
pub enum ConfigError {
    #[error("cannot load config")]
    Read(#[from] ReadError),
    #[error("query failed")]
    Query {
        #[from]
        cause: io::Error,
        backtrace: Backtrace,
    },
}

fn load() -> Result<(), ConfigError> {
    let cause = io::Error::new(io::ErrorKind::NotFound, "No such file or directory");
    Err(ReadError { path: "app.toml", cause })?;
    Ok(())
}

fn query() -> Result<(), ConfigError> {
    Err(io::Error::new(io::ErrorKind::Other, "connection refused"))?;
    Ok(())
}

fn main() -> Result<(), faultline::Report> {
    if std::env::args().any(|arg| arg == "query") {
        let error = query().unwrap_err();
        if let ConfigError::Query { backtrace, .. } = &error {
            println!("field: {:?}", backtrace.status());
        }
        Err(error)?;
    }
    load()?;
    Ok(())
}
