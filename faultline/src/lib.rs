//! `#[derive(Error)]` for Rust error types.
//!
//! ```
//! use faultline::Error;
//!
//! #[derive(Error, Debug)]
//! pub enum LoadError {
//!     #[error("cannot read {path:?}")]
//!     Read { path: std::path::PathBuf, #[source] cause: std::io::Error },
//!     #[error("line {0}: unexpected {1:?}")]
//!     Syntax(usize, char),
//! }
//! ```
//!
//! The derive is expanded by a C++20 engine inside `faultline-derive`; this crate only holds the
//! small runtime that the generated code calls into, under a hidden module.
//!
//! # Features
//!
//! - `std` (default): backtraces (`std::backtrace::Backtrace`) and `Path`/`PathBuf` in messages.
//!   Without it the crate is `no_std`; a backtrace field then holds a placeholder that captures
//!   nothing.
//!
//! Forwarding `provide` to a source (`core::error::Request`) is compiled in when the compiler
//! accepts `#![feature(error_generic_member_access)]`: on nightly, or on stable with
//! `RUSTC_BOOTSTRAP=1`.

#![no_std]
#![cfg_attr(error_generic_member_access, feature(error_generic_member_access))]
#![deny(missing_docs)]

#[cfg(feature = "std")]
extern crate std;

pub use faultline_derive::Error;

/// Items that generated code names by absolute path. Not a public API: anything here may change
/// in any release.
#[doc(hidden)]
pub mod __private21 {
    use core::fmt::{self, Display, Pointer};

    /// The error trait implemented by derived types. `std::error::Error` is this same trait, so
    /// one path serves both with and without `std`.
    pub use core::error::Error;

    /// The backtrace type that `From` conversions capture and `provide` offers.
    #[cfg(feature = "std")]
    pub use std::backtrace::Backtrace;

    mod sealed {
        pub trait Sealed {}
        impl<T: super::Error + ?Sized> Sealed for T {}

        pub trait DisplaySealed {}
        impl<T: core::fmt::Display + ?Sized> DisplaySealed for &T {}
        #[cfg(feature = "std")]
        impl DisplaySealed for std::path::Path {}
        #[cfg(feature = "std")]
        impl DisplaySealed for std::path::PathBuf {}
    }

    /// Views a source or transparent field as a trait object. The lifetime is the field's own, so
    /// a transparent field that borrows (`T: Error` without `'static`) is served too.
    pub trait AsDynError<'a>: sealed::Sealed {
        /// The receiver as `&dyn Error`.
        fn as_dyn_error(&self) -> &(dyn Error + 'a);
    }

    impl<'a, T: Error + 'a> AsDynError<'a> for T {
        #[inline]
        fn as_dyn_error(&self) -> &(dyn Error + 'a) {
            self
        }
    }

    // Boxed and referenced trait objects reach these impls by auto-deref: `Box<dyn Error>` is not
    // itself an `Error`, but `dyn Error` is.
    impl<'a> AsDynError<'a> for dyn Error + 'a {
        #[inline]
        fn as_dyn_error(&self) -> &(dyn Error + 'a) {
            self
        }
    }

    impl<'a> AsDynError<'a> for dyn Error + Send + 'a {
        #[inline]
        fn as_dyn_error(&self) -> &(dyn Error + 'a) {
            self
        }
    }

    impl<'a> AsDynError<'a> for dyn Error + Sync + 'a {
        #[inline]
        fn as_dyn_error(&self) -> &(dyn Error + 'a) {
            self
        }
    }

    impl<'a> AsDynError<'a> for dyn Error + Send + Sync + 'a {
        #[inline]
        fn as_dyn_error(&self) -> &(dyn Error + 'a) {
            self
        }
    }

    /// Forwards a `provide` request to a source field.
    #[cfg(error_generic_member_access)]
    pub trait FaultlineProvide: sealed::Sealed {
        /// Calls the source's `Error::provide` with the request.
        fn faultline_provide<'a>(&'a self, request: &mut core::error::Request<'a>);
    }

    #[cfg(error_generic_member_access)]
    impl<E: Error + ?Sized> FaultlineProvide for E {
        #[inline]
        fn faultline_provide<'a>(&'a self, request: &mut core::error::Request<'a>) {
            Error::provide(self, request);
        }
    }

    /// Turns a message placeholder's value into something `Display`: the value itself when it
    /// implements `Display`, `Path::display()` for paths.
    ///
    /// Generated code calls `binding.as_display()` with `binding: &Field`. The impl for `&T`
    /// is found by auto-ref for every `Field: Display`; the path impls are found at the
    /// receiver's own type (or after auto-deref, for `&Path` and `Box<Path>`). The two shapes
    /// never overlap, which a blanket impl over `T: Display` beside `impl for Path` would.
    pub trait AsDisplay<'a>: sealed::DisplaySealed {
        /// What the placeholder formats.
        type Target: Display;
        /// The value to format.
        fn as_display(&'a self) -> Self::Target;
    }

    impl<'a, T: Display + ?Sized + 'a> AsDisplay<'a> for &T {
        type Target = &'a T;

        #[inline]
        fn as_display(&'a self) -> &'a T {
            self
        }
    }

    #[cfg(feature = "std")]
    impl<'a> AsDisplay<'a> for std::path::Path {
        type Target = std::path::Display<'a>;

        #[inline]
        fn as_display(&'a self) -> std::path::Display<'a> {
            self.display()
        }
    }

    #[cfg(feature = "std")]
    impl<'a> AsDisplay<'a> for std::path::PathBuf {
        type Target = std::path::Display<'a>;

        #[inline]
        fn as_display(&'a self) -> std::path::Display<'a> {
            self.display()
        }
    }

    /// Wraps a placeholder formatted with `{:p}` so that it prints the field's own pointer.
    pub struct Var<'a, T: ?Sized>(pub &'a T);

    impl<T: Pointer + ?Sized> Pointer for Var<'_, T> {
        #[inline]
        fn fmt(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
            Pointer::fmt(self.0, formatter)
        }
    }

    /// Stands in for a backtrace without `std`: capturing needs the standard library, so this
    /// records nothing and prints as "disabled backtrace".
    #[cfg(not(feature = "std"))]
    #[derive(Debug)]
    pub struct Backtrace {
        _private: (),
    }

    #[cfg(not(feature = "std"))]
    impl Backtrace {
        /// Returns the placeholder; nothing is captured.
        #[inline]
        pub fn capture() -> Self {
            Backtrace { _private: () }
        }
    }

    #[cfg(not(feature = "std"))]
    impl Display for Backtrace {
        fn fmt(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
            formatter.write_str("disabled backtrace")
        }
    }
}
