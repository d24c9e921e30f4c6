// The message arrives as a `$message:literal` fragment: the error points at the caller's
// literal, with no note about the macro.
use faultline::Error;

macro_rules! error_type {
    ($name:ident, $message:literal) => {
        #[derive(Error, Debug)]
        #[error($message)]
        pub struct $name;
    };
}

error_type!(Bytes, b"not text");
