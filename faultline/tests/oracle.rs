//! Randomized end-to-end oracle: a thousand random error types, written as one crate with
//! the values to build and the Display text and source chain each must produce (from the
//! generator's own formatting model), compiled by rustc against this crate and run.
//!
//! - `FAULTLINE_ORACLE_SEED=N` runs seed N (decimal or 0x hex) instead of the fixed one.
//! - `FAULTLINE_ORACLE_TYPES=N` generates N types (default 1,000).
//! - `FAULTLINE_ORACLE_KEEP=1` keeps the generated crate; it is always kept on a failure.

#[path = "oracle/gen.rs"]
mod gen;
#[path = "oracle/model.rs"]
mod model;
mod support;

use std::env;
use std::fs;
use std::process::{self, Command};

const DEFAULT_SEED: u64 = 0x5EED_FA17;
const DEFAULT_TYPES: usize = 1_000;

fn seed() -> u64 {
    match env::var("FAULTLINE_ORACLE_SEED") {
        Ok(text) if !text.trim().is_empty() => {
            let text = text.trim();
            let parsed = match text.strip_prefix("0x") {
                Some(hex) => u64::from_str_radix(hex, 16),
                None => text.parse(),
            };
            parsed.unwrap_or_else(|_| panic!("FAULTLINE_ORACLE_SEED is not a number: {text:?}"))
        }
        _ => DEFAULT_SEED,
    }
}

fn types() -> usize {
    env::var("FAULTLINE_ORACLE_TYPES")
        .ok()
        .and_then(|t| t.trim().parse().ok())
        .unwrap_or(DEFAULT_TYPES)
}

#[test]
fn oracle() {
    // The bootstrap pass changes nothing the oracle looks at.
    if cfg!(error_generic_member_access) {
        eprintln!("note: the oracle runs in the stable test pass, skipped here");
        return;
    }
    let seed = seed();
    let (source, checks) = gen::Generator::new(seed).generate(types());

    let workspace = support::Workspace::discover();
    let dir = env::temp_dir().join(format!("faultline-oracle-{}", process::id()));
    fs::create_dir_all(&dir).expect("a scratch directory");
    let main = dir.join("oracle_main.rs");
    fs::write(&main, &source).expect("write the generated crate");
    let binary = dir.join("oracle_main");

    let compiled = workspace
        .rustc(&main)
        .args([
            "--edition",
            "2021",
            "--crate-type",
            "bin",
            "--crate-name",
            "oracle_main",
        ])
        .args([
            "-C",
            "opt-level=0",
            "-C",
            "debuginfo=0",
            "--cap-lints",
            "allow",
        ])
        .arg("-o")
        .arg(&binary)
        .output()
        .unwrap_or_else(|e| panic!("cannot run {}: {e}", workspace.rustc.display()));
    if !compiled.status.success() {
        let stderr = String::from_utf8_lossy(&compiled.stderr);
        let head: Vec<&str> = stderr.lines().take(80).collect();
        panic!(
            "seed {seed:#x}: the generated crate does not compile (kept at {}):\n{}",
            main.display(),
            head.join("\n")
        );
    }

    let ran = Command::new(&binary)
        .output()
        .unwrap_or_else(|e| panic!("cannot run {}: {e}", binary.display()));
    let stdout = String::from_utf8_lossy(&ran.stdout);
    if !ran.status.success() {
        let head: Vec<&str> = stdout.lines().take(80).collect();
        panic!(
            "seed {seed:#x}: expansions disagree with the oracle (crate kept at {}):\n{}\n{}",
            main.display(),
            head.join("\n"),
            String::from_utf8_lossy(&ran.stderr)
        );
    }
    assert!(
        stdout.contains(&format!("{checks} checks passed")),
        "seed {seed:#x}: unexpected output of the generated program:\n{stdout}"
    );
    eprintln!("oracle: seed {seed:#x}, {checks} values checked");
    if env::var("FAULTLINE_ORACLE_KEEP").as_deref() == Ok("1") {
        eprintln!("oracle: crate kept at {}", main.display());
    } else {
        let _ = fs::remove_dir_all(&dir);
    }
}
