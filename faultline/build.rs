//! Probes whether the compiler accepts `error_generic_member_access`, so that the crate can offer
//! `provide` forwarding where the standard `Request` API exists (nightly, or stable with
//! RUSTC_BOOTSTRAP=1).

use std::env;
use std::ffi::OsString;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::{Command, Stdio};

const CFG: &str = "error_generic_member_access";

const PROBE: &str = r#"#![feature(error_generic_member_access)]
#![no_std]

pub fn probe<'a>(error: &'a dyn core::error::Error, request: &mut core::error::Request<'a>) {
    error.provide(request);
    request.provide_ref::<u8>(&0);
}
"#;

fn main() {
    println!("cargo:rerun-if-changed=build.rs");
    println!("cargo:rustc-check-cfg=cfg({CFG})");

    if probe_compiles() {
        println!("cargo:rustc-cfg={CFG}");
    }
}

/// Reads an environment variable and asks cargo to rerun when it changes.
fn var(name: &str) -> Option<OsString> {
    println!("cargo:rerun-if-env-changed={name}");
    env::var_os(name)
}

/// Compiles the probe with the same compiler (and wrapper) cargo uses for this crate.
fn probe_compiles() -> bool {
    // Decides whether a stable compiler accepts the feature; the child inherits it.
    var("RUSTC_BOOTSTRAP");
    let rustc = var("RUSTC").unwrap_or_else(|| "rustc".into());
    let wrapper = var("RUSTC_WRAPPER").filter(|w| !w.is_empty());
    let Some(out_dir) = env::var_os("OUT_DIR").map(PathBuf::from) else {
        return false;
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
