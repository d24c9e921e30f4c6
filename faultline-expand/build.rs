//! Compiles faultline-derive's engine and the C++ tool into one archive and links it, with
//! faultline-derive's own build script, included as a module: one copy of the compiler lookup,
//! flags and failure messages. The derive's units are fixed files; the tool's engine (`src/`
//! and `src/cli/`) is written here as two unity files, the sources by name alternately, beside
//! the tool's own source as a third unit.

use std::fs;
use std::path::{Path, PathBuf};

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
    println!("cargo:rerun-if-changed={}", tools.display());

    let mut sources = Vec::new();
    for floor in [
        "base", "tokens", "syntax", "model", "gen", "wire", "driver", "cli",
    ] {
        sources.extend(cpp_files(&engine.join("src").join(floor)));
    }
    let out_dir = PathBuf::from(std::env::var_os("OUT_DIR").expect("OUT_DIR is set by cargo"));
    let mut units = Vec::new();
    for unit in 0..2 {
        let mut text = String::from("// Written by faultline-expand's build.rs.\n");
        for source in sources.iter().skip(unit).step_by(2) {
            text.push_str(&format!("#include \"{}\"\n", source.display()));
        }
        let path = out_dir.join(format!("cli{unit}.cpp"));
        // Rewritten only when it changes, so that its timestamp does not force a recompile.
        if fs::read_to_string(&path).ok().as_deref() != Some(text.as_str()) {
            fs::write(&path, text).expect("cannot write a unity file in OUT_DIR");
        }
        units.push(path);
    }
    units.push(tools.join("faultline_expand.cpp"));
    engine_build::build(&engine, &units, &[]);
}

/// The `.cpp` files in `dir`, sorted by name: the same partition on every machine.
fn cpp_files(dir: &Path) -> Vec<PathBuf> {
    let mut files: Vec<PathBuf> = fs::read_dir(dir)
        .unwrap_or_else(|e| panic!("cannot read {}: {e}", dir.display()))
        .flatten()
        .map(|entry| entry.path())
        .filter(|path| path.extension().map_or(false, |ext| ext == "cpp"))
        .collect();
    files.sort();
    files
}
