//! Probes whether the compiler accepts `error_generic_member_access`, so that the crate can offer
//! `provide` forwarding where the standard `Request` API exists (nightly, or stable with
//! RUSTC_BOOTSTRAP=1), whether `std::backtrace` exists (Rust 1.65) and whether `core::error`
//! does (Rust 1.81, needed without std).

use std::env;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::{Command, Stdio};

const CFG: &str = "error_generic_member_access";
/// Set on compilers older than 1.65, whose std has no `Backtrace`.
const NO_STD_BACKTRACE: &str = "faultline_no_std_backtrace";
/// Set on compilers older than 1.81, whose core has no `Error`.
const NO_CORE_ERROR: &str = "faultline_no_core_error";

const PROBE: &str = r#"#![feature(error_generic_member_access)]
#![no_std]

pub fn probe<'a>(error: &'a dyn core::error::Error, request: &mut core::error::Request<'a>) {
    error.provide(request);
    request.provide_ref::<u8>(&0);
}
"#;

fn main() {
    println!("cargo:rerun-if-changed=build.rs");
    let minor = rustc_minor_version();
    // Older cargo warns about check-cfg lines, and their compilers do not check cfgs anyway.
    if minor.map_or(true, |minor| minor >= 80) {
        println!("cargo:rustc-check-cfg=cfg({CFG})");
        println!("cargo:rustc-check-cfg=cfg({NO_STD_BACKTRACE})");
        println!("cargo:rustc-check-cfg=cfg({NO_CORE_ERROR})");
    }
    if minor.map_or(false, |minor| minor < 65) {
        println!("cargo:rustc-cfg={NO_STD_BACKTRACE}");
    }
    if minor.map_or(false, |minor| minor < 81) {
        println!("cargo:rustc-cfg={NO_CORE_ERROR}");
    }

    if probe_compiles() {
        println!("cargo:rustc-cfg={CFG}");
    }
}

/// The minor version of `rustc --version` ("rustc 1.63.0 ..."), if it can be read; an unknown
/// compiler counts as a new one. RUSTC (like RUSTC_WRAPPER below) is set by cargo, which tracks
/// it itself.
fn rustc_minor_version() -> Option<u32> {
    let rustc = env::var_os("RUSTC").unwrap_or_else(|| "rustc".into());
    let output = Command::new(rustc)
        .arg("--version")
        .stdin(Stdio::null())
        .stderr(Stdio::null())
        .output()
        .ok()?;
    let text = String::from_utf8(output.stdout).ok()?;
    let version = text.split_whitespace().nth(1)?;
    let mut parts = version.split('.');
    if parts.next()? != "1" {
        return None;
    }
    parts.next()?.parse().ok()
}

/// Compiles the probe with the same compiler (and wrapper) cargo uses for this crate.
fn probe_compiles() -> bool {
    // Decides whether a stable compiler accepts the feature; the child inherits it. Cargo does
    // not set it, so a change must be tracked.
    println!("cargo:rerun-if-env-changed=RUSTC_BOOTSTRAP");
    let rustc = env::var_os("RUSTC").unwrap_or_else(|| "rustc".into());
    let wrapper = env::var_os("RUSTC_WRAPPER").filter(|w| !w.is_empty());
    // No let-else: this script must build on the oldest supported compiler.
    let out_dir = match env::var_os("OUT_DIR") {
        Some(dir) => PathBuf::from(dir),
        None => return false,
    };

    let src = out_dir.join("probe_error_generic_member_access.rs");
    if fs::write(&src, PROBE).is_err() {
        return false;
    }

    let mut cmd = match &wrapper {
        Some(wrapper) => {
            let mut cmd = Command::new(wrapper);
            cmd.arg(&rustc);
            cmd
        }
        None => Command::new(&rustc),
    };
    cmd.args([
        "--edition",
        "2021",
        "--crate-type",
        "lib",
        "--emit",
        "metadata",
    ])
    .arg("--crate-name")
    .arg("faultline_probe")
    .arg("--out-dir")
    .arg(&out_dir);
    if let Some(target) = env::var_os("TARGET") {
        cmd.arg("--target").arg(target);
    }
    // The flags cargo passes to this crate can decide what the compiler accepts (-Z flags,
    // --cap-lints, a sysroot), so the probe sees them too.
    if let Some(flags) = env::var("CARGO_ENCODED_RUSTFLAGS")
        .ok()
        .filter(|f| !f.is_empty())
    {
        cmd.args(flags.split('\x1f'));
    }
    cmd.arg(&src)
        .stdin(Stdio::null())
        .stdout(Stdio::null())
        .stderr(Stdio::null());

    let ok = cmd.status().map(|status| status.success()).unwrap_or(false);
    remove_probe_outputs(&out_dir, &src);
    ok
}

fn remove_probe_outputs(out_dir: &Path, src: &Path) {
    let _ = fs::remove_file(src);
    let _ = fs::remove_file(out_dir.join("libfaultline_probe.rmeta"));
}
