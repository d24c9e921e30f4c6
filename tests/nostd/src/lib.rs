//! Derived errors in a `#![no_std]` crate: they implement `core::error::Error` and `Display`,
//! and the generated code names nothing outside `core` and faultline.
#![no_std]
#![deny(warnings)]

use core::error::Error as _;
use core::fmt;
use core::num::ParseIntError;

use faultline::Error;

#[derive(Error, Debug)]
#[error("invalid register {index:#x} ({name:?}, {:>4})", .width)]
pub struct RegisterError {
    index: u8,
    name: &'static str,
    width: u16,
}

#[derive(Error, Debug)]
pub enum DriverError {
    #[error("bad value")]
    Parse(#[from] ParseIntError),
    #[error("register access failed")]
    Register {
        #[source]
        cause: RegisterError,
    },
    #[error(transparent)]
    Other(&'static (dyn core::error::Error + Send + Sync)),
    #[error(fmt = timeout)]
    Timeout { millis: u32 },
}

fn timeout(millis: &u32, formatter: &mut fmt::Formatter) -> fmt::Result {
    write!(formatter, "timed out after {millis} ms")
}

#[derive(Error, Debug)]
#[error(transparent)]
pub struct Opaque<E: fmt::Debug>(E);

#[derive(Error, Debug)]
#[error("{0} at {1:p}")]
pub struct Located<'a, T>(T, &'a u8);

#[derive(Error, Debug)]
#[error("optional")]
pub struct Optional {
    source: Option<DriverError>,
}

/// Whether the source chain of a driver error reaches a register error; used so that the
/// derived `source` is exercised by compiled code.
pub fn reaches_register(error: &DriverError) -> bool {
    error
        .source()
        .map_or(false, |source| source.is::<RegisterError>())
}

const _: () = {
    fn assert_error<E: core::error::Error + Send + Sync + 'static>() {}
    fn all() {
        assert_error::<RegisterError>();
        assert_error::<DriverError>();
        assert_error::<Opaque<DriverError>>();
        assert_error::<Located<'static, u32>>();
        assert_error::<Optional>();
    }
    let _ = all;
};
