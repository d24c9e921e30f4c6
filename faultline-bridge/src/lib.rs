//! The Rust half of [faultline](https://docs.rs/faultline)'s derive: compiler tokens to the C++
//! engine's wire buffer and back (see `src/wire.rs`). Use the macro through the `faultline`
//! crate.
//!
//! The proc-macro crate `faultline-derive` links the engine and hands its two C entry points
//! over at run time, as an [`Engine`]. This crate has no link dependency on the engine, so cargo
//! compiles it while the proc-macro crate's build script is still compiling the C++.

extern crate proc_macro;

mod wire;

use proc_macro::TokenStream;
use std::os::raw::c_int;

/// A byte buffer owned by the engine (`faultline_buffer` in the engine's `faultline/engine.h`).
#[repr(C)]
pub struct Buffer {
    pub data: *mut u8,
    pub len: usize,
}

/// `faultline_derive_expand`: expands one wire buffer into an output buffer, returns a status.
pub type ExpandFn = unsafe extern "C" fn(*const u8, usize, *mut Buffer) -> c_int;
/// `faultline_buffer_free`: releases a buffer the engine returned.
pub type FreeFn = unsafe extern "C" fn(Buffer);

/// The engine's C entry points.
#[derive(Clone, Copy)]
pub struct Engine {
    expand: ExpandFn,
    free: FreeFn,
}

impl Engine {
    /// # Safety
    ///
    /// `expand` and `free` must behave as the engine's `faultline_derive_expand` and
    /// `faultline_buffer_free` do: `expand` reads `len` bytes of input and leaves in `*output`
    /// either a null `data` or `len` initialised bytes that stay valid until `free` gets them.
    pub const unsafe fn new(expand: ExpandFn, free: FreeFn) -> Engine {
        Engine { expand, free }
    }

    /// Runs the engine over a wire buffer and lets `read` see its status and output; `None`
    /// when the engine gave no output (it could not allocate it).
    pub fn expand<R>(&self, input: &[u8], read: impl FnOnce(c_int, &[u8]) -> R) -> Option<R> {
        let mut output = Buffer {
            data: std::ptr::null_mut(),
            len: 0,
        };
        // SAFETY: `input` is valid for reads of its length for the whole call, and `output` is
        // a valid place for the engine to write its buffer to (the contract of `new`).
        let status = unsafe { (self.expand)(input.as_ptr(), input.len(), &mut output) };
        if output.data.is_null() {
            return None;
        }
        // Released however `read` returns, unwinding included.
        struct Release<'e>(&'e Engine, Buffer);
        impl Drop for Release<'_> {
            fn drop(&mut self) {
                let buffer = Buffer {
                    data: self.1.data,
                    len: self.1.len,
                };
                // SAFETY: the buffer came from `expand` and is released exactly once.
                unsafe { (self.0.free)(buffer) };
            }
        }
        let output = Release(self, output);
        // SAFETY: the engine handed over `len` initialised bytes at `data`, valid until they
        // are released when `output` drops; the slice does not outlive it.
        let bytes = unsafe { std::slice::from_raw_parts(output.1.data, output.1.len) };
        Some(read(status, bytes))
    }
}

/// The derive: encodes `input`, expands it with `engine` and decodes the answer. What cannot be
/// encoded or decoded becomes one `compile_error!` naming the engine.
pub fn derive(input: TokenStream, engine: &Engine) -> TokenStream {
    let mut clock = phases::Clock::start();
    let (buffer, spans) = match wire::encode(input) {
        Ok(encoded) => encoded,
        Err(message) => return wire::compile_error(&message),
    };
    clock.lap();
    // A nonzero status still comes with an output buffer (holding a compile error), so it needs
    // no handling of its own.
    let output = engine
        .expand(&buffer, |_, output| {
            clock.lap();
            let decoded = wire::decode(output, &spans);
            clock.lap();
            clock.report(buffer.len(), output.len());
            decoded
        })
        .unwrap_or_else(|| Err("no output (out of memory)".to_string()));
    output.unwrap_or_else(|message| wire::compile_error(&message))
}

/// The bench's view into a derive: with the `phase-times` feature, the time of each phase is
/// printed to stderr as one line per derive; without it, `Clock` is empty and its calls vanish.
mod phases {
    #[cfg(not(feature = "phase-times"))]
    pub(crate) struct Clock;

    #[cfg(not(feature = "phase-times"))]
    impl Clock {
        #[inline(always)]
        pub(crate) fn start() -> Clock {
            Clock
        }
        #[inline(always)]
        pub(crate) fn lap(&mut self) {}
        #[inline(always)]
        pub(crate) fn report(&self, _input_bytes: usize, _output_bytes: usize) {}
    }

    #[cfg(feature = "phase-times")]
    pub(crate) struct Clock {
        last: std::time::Instant,
        /// Encode, engine, decode (building the compiler's tokens), in nanoseconds.
        laps: [u128; 3],
        done: usize,
    }

    #[cfg(feature = "phase-times")]
    impl Clock {
        pub(crate) fn start() -> Clock {
            Clock {
                last: std::time::Instant::now(),
                laps: [0; 3],
                done: 0,
            }
        }
        pub(crate) fn lap(&mut self) {
            let now = std::time::Instant::now();
            if self.done < self.laps.len() {
                self.laps[self.done] = (now - self.last).as_nanos();
                self.done += 1;
            }
            self.last = now;
        }
        pub(crate) fn report(&self, input_bytes: usize, output_bytes: usize) {
            let [encode, engine, decode] = self.laps;
            eprintln!(
                "faultline-phases encode_ns={encode} engine_ns={engine} decode_ns={decode} \
                 input_bytes={input_bytes} output_bytes={output_bytes}"
            );
        }
    }
}

/// A compact text of an output buffer whose first `inputs` span ids are input spans, as the
/// decoder reads it: spans as their ids, `r<l` for a span located at another, `~` after a
/// joint punct. For tests of the engine's output; needs no compiler.
#[doc(hidden)]
pub fn dump(output: &[u8], inputs: usize) -> Result<String, String> {
    wire::dump(output, inputs)
}

#[cfg(test)]
mod tests {
    use super::*;
    use std::sync::atomic::{AtomicUsize, Ordering};

    static FREED: AtomicUsize = AtomicUsize::new(0);

    /// Answers every input with a copy of it, or with no output when the input is empty.
    unsafe extern "C" fn echo(input: *const u8, len: usize, output: *mut Buffer) -> c_int {
        if len == 0 {
            return 3;
        }
        let bytes = std::slice::from_raw_parts(input, len)
            .to_vec()
            .into_boxed_slice();
        let len = bytes.len();
        *output = Buffer {
            data: Box::into_raw(bytes).cast::<u8>(),
            len,
        };
        7
    }

    unsafe extern "C" fn release(buffer: Buffer) {
        let slice = std::ptr::slice_from_raw_parts_mut(buffer.data, buffer.len);
        drop(Box::from_raw(slice));
        FREED.fetch_add(1, Ordering::SeqCst);
    }

    #[test]
    fn engine_output_is_read_then_released_once() {
        // SAFETY: `echo` and `release` keep the engine's contract.
        let engine = unsafe { Engine::new(echo, release) };
        let before = FREED.load(Ordering::SeqCst);
        let seen = engine.expand(b"abc", |status, bytes| (status, bytes.to_vec()));
        assert_eq!(seen, Some((7, b"abc".to_vec())));
        assert_eq!(FREED.load(Ordering::SeqCst), before + 1);
        assert_eq!(engine.expand(b"", |_, _| ()), None);
        assert_eq!(
            FREED.load(Ordering::SeqCst),
            before + 1,
            "no output, nothing to free"
        );
    }
}
