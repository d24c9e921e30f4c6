//! Compiles faultline-derive's engine and the C++ tool into one archive and links it, with
//! faultline-derive's own build script, included as a module: one copy of the compiler lookup,
//! flags and failure messages.

use std::path::PathBuf;

#[allow(dead_code)] // its `main` is faultline-derive's
#[path = "../faultline-derive/build.rs"]
mod engine_build;

fn main() {
    let root = PathBuf::from(env!("CARGO_MANIFEST_DIR")).join("..");
    let engine = root.join("faultline-derive").join("engine");
    let tools = engine.join("tools");
    println!(
        "cargo:rerun-if-changed={}",
        root.join("faultline-derive").join("build.rs").display()
    );
    println!(
        "cargo:rerun-if-changed={}",
        tools.join("faultline_expand.h").display()
    );
    engine_build::build(&engine, "cli", &[tools.join("faultline_expand.cpp")]);
}
