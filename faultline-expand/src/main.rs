//! faultline-expand: prints what `#[derive(faultline::Error)]` generates for the items of a Rust
//! source file. The tool is C++ beside the engine (faultline-derive/engine/tools); this is its
//! program entry, so that cargo can build and install it.

use std::ffi::{CString, OsString};
use std::os::raw::{c_char, c_int};
use std::process;

extern "C" {
    fn faultline_expand_main(argc: c_int, argv: *mut *mut c_char) -> c_int;
}

fn main() {
    let mut args = Vec::new();
    for arg in std::env::args_os() {
        match CString::new(bytes(arg)) {
            Ok(arg) => args.push(arg),
            Err(_) => {
                eprintln!("faultline-expand: an argument contains a NUL byte");
                process::exit(2);
            }
        }
    }
    let mut argv: Vec<*mut c_char> = args.iter().map(|arg| arg.as_ptr() as *mut c_char).collect();
    argv.push(std::ptr::null_mut());
    let argc = c_int::try_from(args.len()).unwrap_or(c_int::MAX);
    // SAFETY: argv holds argc pointers to NUL-terminated strings that outlive the call, then a
    // null pointer, as a C main expects; the tool does not write through them.
    let status = unsafe { faultline_expand_main(argc, argv.as_mut_ptr()) };
    // process::exit runs the C exit, which flushes the tool's stdio buffers.
    process::exit(status);
}

/// The argument as the C side reads it: its bytes on Unix, UTF-8 elsewhere.
#[cfg(unix)]
fn bytes(arg: OsString) -> Vec<u8> {
    use std::os::unix::ffi::OsStringExt;
    arg.into_vec()
}

#[cfg(not(unix))]
fn bytes(arg: OsString) -> Vec<u8> {
    arg.to_string_lossy().into_owned().into_bytes()
}
