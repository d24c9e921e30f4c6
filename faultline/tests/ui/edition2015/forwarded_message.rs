// edition: 2015
#[macro_use]
extern crate faultline;

// The message arrives as a `$message:literal` fragment; a byte string is still no message, and
// the error points at the caller's literal.
macro_rules! error_type {
    ($name:ident, $message:literal) => {
        #[derive(Error, Debug)]
        #[error($message)]
        pub struct $name;
    };
}

error_type!(Bytes, b"not text");
