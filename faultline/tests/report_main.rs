//! A program whose `main` returns `Result<(), faultline::Report>`, built by rustc and run: what
//! it prints on stderr, its exit status, and backtraces as the environment asks for them.

mod support;

use std::env;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::{self, Command, Output};

use support::Workspace;

fn source() -> PathBuf {
    Path::new(env!("CARGO_MANIFEST_DIR")).join("tests/report/main_err.rs")
}

/// Builds tests/report/main_err.rs.
fn program() -> PathBuf {
    let out = env::temp_dir().join(format!("faultline-report-{}", process::id()));
    fs::create_dir_all(&out).unwrap();
    let exe = out.join("main_err");
    let source = source();
    let workspace = Workspace::discover();
    let mut rustc = workspace.rustc(&source);
    rustc.args(["--edition", "2021", "-g", "-o"]).arg(&exe);
    // The runtime was built with `provide` here: the program enables the feature as well.
    if cfg!(error_generic_member_access) {
        rustc
            .env("RUSTC_BOOTSTRAP", "1")
            .args(["--cfg", "error_generic_member_access"]);
    }
    let output = rustc.output().unwrap();
    assert!(
        output.status.success(),
        "{}",
        String::from_utf8_lossy(&output.stderr)
    );
    exe
}

fn run(exe: &Path, args: &[&str], backtrace: Option<&str>) -> Output {
    let mut command = Command::new(exe);
    command
        .args(args)
        .env_remove("RUST_BACKTRACE")
        .env_remove("RUST_LIB_BACKTRACE");
    if let Some(value) = backtrace {
        command.env("RUST_BACKTRACE", value);
    }
    command.output().unwrap()
}

#[test]
fn main_returning_a_report() {
    let exe = program();
    let text = fs::read_to_string(source()).unwrap();
    let source_line = 1 + text
        .lines()
        .position(|line| line == "    load()?;")
        .unwrap();
    let output = run(&exe, &[], None);
    assert_eq!(output.status.code(), Some(1));
    assert_eq!(
        String::from_utf8_lossy(&output.stderr),
        format!(
            "Error: cannot load config at {}:{source_line}:5\n\nCaused by:\n    1: cannot read \
             \"app.toml\"\n    2: No such file or directory\n",
            source().display()
        )
    );

    // Captured when the environment asks for it, and printed after the chain.
    let output = run(&exe, &[], Some("1"));
    let stderr = String::from_utf8_lossy(&output.stderr);
    assert!(
        stderr.contains("\n    2: No such file or directory\n\nStack backtrace:\n"),
        "{stderr}"
    );
    assert!(stderr.contains("main_err::main"), "{stderr}");
    let output = run(&exe, &[], Some("0"));
    assert!(!String::from_utf8_lossy(&output.stderr).contains("backtrace"));

    // A backtrace field: captured by the conversion. The report prints the field's where
    // `provide` offers it, and its own, captured in `main`, otherwise.
    let output = run(&exe, &["query"], Some("1"));
    let stdout = String::from_utf8_lossy(&output.stdout);
    let stderr = String::from_utf8_lossy(&output.stderr);
    assert_eq!(stdout, "field: Captured\n");
    assert!(stderr.starts_with("Error: query failed at "), "{stderr}");
    assert!(stderr.contains("\n\nStack backtrace:\n"), "{stderr}");
    let captured_in = if cfg!(error_generic_member_access) {
        "main_err::query"
    } else {
        "main_err::main"
    };
    assert!(stderr.contains(captured_in), "{stderr}");
    let output = run(&exe, &["query"], None);
    assert_eq!(String::from_utf8_lossy(&output.stdout), "field: Disabled\n");
    assert!(!String::from_utf8_lossy(&output.stderr).contains("Stack backtrace"));
    let _ = fs::remove_dir_all(exe.parent().unwrap());
}
