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
//! This crate is a thin bridge: the expansion is done by a C++20 engine (in `engine/`, compiled
//! by `build.rs`), which receives the item's tokens in a byte buffer and answers with the output
//! tokens in another (see `src/wire.rs`).

extern crate proc_macro;

mod wire;

use proc_macro::TokenStream;

/// A byte buffer owned by the engine (`faultline_buffer` in `engine/include/faultline/engine.h`).
#[repr(C)]
struct EngineBuffer {
    data: *mut u8,
    len: usize,
}

extern "C" {
    fn faultline_derive_expand(
        input: *const u8,
        input_len: usize,
        output: *mut EngineBuffer,
    ) -> std::os::raw::c_int;
    fn faultline_buffer_free(buffer: EngineBuffer);
}

/// Derives the error trait, `Display` and `From` conversions for an error type; see the
/// `faultline` crate for the attributes.
#[proc_macro_derive(Error, attributes(backtrace, error, from, source))]
pub fn derive_error(input: TokenStream) -> TokenStream {
    let (buffer, spans) = match wire::encode(input) {
        Ok(encoded) => encoded,
        Err(message) => return wire::compile_error(&message),
    };
    let mut output = EngineBuffer {
        data: std::ptr::null_mut(),
        len: 0,
    };
    // SAFETY: `buffer` is valid for reads of its length for the whole call, and `output` is a
    // valid place for the engine to write its buffer to. A nonzero status still comes with an
    // output buffer (holding a compile error), so it needs no handling of its own.
    unsafe { faultline_derive_expand(buffer.as_ptr(), buffer.len(), &mut output) };
    if output.data.is_null() {
        return wire::compile_error("no output (out of memory)");
    }
    // SAFETY: the engine hands over `len` initialised bytes at `data`, which stay valid until
    // they are released below; the slice does not outlive that.
    let bytes = unsafe { std::slice::from_raw_parts(output.data, output.len) };
    let result = wire::decode(bytes, &spans);
    // SAFETY: the buffer came from faultline_derive_expand and is released exactly once.
    unsafe { faultline_buffer_free(output) };
    result.unwrap_or_else(|message| wire::compile_error(&message))
}
