//! Compiles faultline-derive's engine and the C++ tool into one archive and links it, with
//! faultline-derive's own build script, included as a module: one copy of the compiler lookup,
//! flags and failure messages. The engine's sources are listed once, in the derive's unity files
//! (`engine/units/`): the tool's build takes `derive0.cpp`, `derive1.cpp`, `derive_hot0.cpp` and
//! `derive_hot1.cpp` less the derive's own `src/derive/`, adds `cli.cpp` (the lexer and what else
//! only the tool and the tests use), and compiles the tool's own source as a unit of its own.

use std::fs;
use std::path::{Path, PathBuf};

#[allow(dead_code)] // its `main` is faultline-derive's
#[path = "../faultline-derive/build.rs"]
mod engine_build;

fn main() {
    let root = PathBuf::from(env!("CARGO_MANIFEST_DIR")).join("..");
    let engine = root.join("faultline-derive").join("engine");
    let tools = engine.join("tools");
    let units = engine.join("units");
    println!(
        "cargo:rerun-if-changed={}",
        root.join("faultline-derive").join("build.rs").display()
    );
    println!("cargo:rerun-if-changed={}", tools.display());
    println!("cargo:rerun-if-changed={}", units.display());

    let out_dir = PathBuf::from(std::env::var_os("OUT_DIR").expect("OUT_DIR is set by cargo"));
    let mut written = Vec::new();
    for (unit, extra) in [
        ("derive0.cpp", None),
        ("derive1.cpp", Some("cli.cpp")),
        ("derive_hot0.cpp", None),
        ("derive_hot1.cpp", None),
    ] {
        let mut text = String::from("// Written by faultline-expand's build.rs.\n");
        text.push_str(&tool_unit(&units, unit));
        if let Some(extra) = extra {
            text.push_str(&format!("#include \"{}\"\n", units.join(extra).display()));
        }
        let path = out_dir.join(unit.replace("derive", "cli"));
        // Rewritten only when it changes, so that its timestamp does not force a recompile.
        if fs::read_to_string(&path).ok().as_deref() != Some(text.as_str()) {
            fs::write(&path, text).expect("cannot write a unity file in OUT_DIR");
        }
        written.push(path.to_string_lossy().into_owned());
    }
    let tool = tools.join("faultline_expand.cpp");
    written.push(tool.to_string_lossy().into_owned());
    engine_build::build(&engine.to_string_lossy(), &written, &[]);
}

/// The include lines of the derive's unit `name` but those of `src/derive/`, with paths that
/// hold from any directory.
fn tool_unit(units: &Path, name: &str) -> String {
    let path = units.join(name);
    let text =
        fs::read_to_string(&path).unwrap_or_else(|e| panic!("cannot read {}: {e}", path.display()));
    let mut out = String::new();
    for line in text.lines() {
        if let Some(source) = line
            .strip_prefix("#include \"../")
            .and_then(|rest| rest.strip_suffix('"'))
        {
            if !source.starts_with("src/derive/") {
                let absolute = units.join("..").join(source);
                out.push_str(&format!("#include \"{}\"\n", absolute.display()));
            }
        }
    }
    out
}
