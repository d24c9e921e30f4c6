//! The `#[derive(Error)]` macro of [`faultline`](https://docs.rs/faultline/0.1/faultline/),
//! whose documentation describes every attribute and compile error. Depend on `faultline`, not
//! on this crate (the generated code names faultline's runtime), and derive through it:
//!
//! ```
//! #[derive(faultline::Error, Debug)]
//! #[error("cannot open {path}")]
//! pub struct OpenError { path: String }
//! ```
//!
//! This crate is thin: the expansion is done by a C++20 engine (in `engine/`, compiled by
//! `build.rs`), which receives the item's tokens in a byte buffer and answers with the output
//! tokens in another; the `faultline-bridge` crate converts between the two.

extern crate proc_macro;

use faultline_bridge::{Buffer, Engine};
use proc_macro::TokenStream;

// The engine's C ABI (`engine/include/faultline/engine.h`), linked by build.rs; the bridge
// crate gets the entry points at run time, so it does not wait for the C++ to compile.
extern "C" {
    fn faultline_derive_expand(
        input: *const u8,
        input_len: usize,
        output: *mut Buffer,
    ) -> std::os::raw::c_int;
    fn faultline_buffer_free(buffer: Buffer);
}

// SAFETY: the engine's own entry points keep the contract by definition.
static ENGINE: Engine = unsafe { Engine::new(faultline_derive_expand, faultline_buffer_free) };

/// Derives the error trait, `Display` and `From` conversions for an error type; see the
/// `faultline` crate for the attributes.
#[proc_macro_derive(Error, attributes(backtrace, error, from, source, location))]
pub fn derive_error(input: TokenStream) -> TokenStream {
    faultline_bridge::derive(input, &ENGINE)
}

#[cfg(test)]
mod tests;
