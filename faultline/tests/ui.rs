//! Compile-fail cases: each `tests/ui/**/*.rs` is compiled by rustc against this crate and its
//! diagnostics are compared with the `.stderr` file beside it.
//!
//! - `FAULTLINE_BLESS=1` writes the `.stderr` files from what rustc prints now.
//! - A case without a `.stderr` file is skipped with a note until it is blessed.
//! - Each case must produce exactly one error, so that the fallback stubs are seen to silence
//!   the follow-on errors; a header line `// expect-errors: N` allows another count.
//! - A case is compiled as 2018, 2021 and 2024 code, and must print the same in each; a header
//!   line `// edition: YYYY` compiles it as that edition alone.
//! - A header line `// dependency-name: NAME` gives faultline another name, as a rename in
//!   Cargo.toml does (`NAME = { package = "faultline" }`).
//! - Header lines are the `// key: value` lines at the top of the case.

mod support;

use std::env;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::{self, Command};
use std::sync::atomic::{AtomicUsize, Ordering};
use std::sync::Mutex;
use std::thread;

#[test]
fn ui() {
    // The bootstrap pass exists for the provide tests; rustc's messages are the stable ones and are
    // checked in the stable pass.
    if cfg!(error_generic_member_access) {
        eprintln!("note: ui cases are checked by the stable test pass, skipped here");
        return;
    }

    let root = Path::new(env!("CARGO_MANIFEST_DIR"))
        .join("tests")
        .join("ui");
    let mut cases = Vec::new();
    collect_cases(&root, &mut cases);
    cases.sort();
    if cases.is_empty() {
        eprintln!("note: no ui cases under {}", root.display());
        return;
    }

    let env = Env::discover();
    let bless = env::var_os("FAULTLINE_BLESS").is_some_and(|v| v == "1");

    let next = AtomicUsize::new(0);
    let outcomes = Mutex::new(Vec::new());
    let workers = thread::available_parallelism()
        .map_or(4, |n| n.get())
        .min(cases.len());
    thread::scope(|scope| {
        for _ in 0..workers {
            scope.spawn(|| loop {
                let i = next.fetch_add(1, Ordering::Relaxed);
                let Some(case) = cases.get(i) else { break };
                let outcome = run_case(&env, case, bless);
                outcomes.lock().unwrap().push((i, outcome));
            });
        }
    });
    let _ = fs::remove_dir_all(&env.out_root);

    let mut outcomes = outcomes.into_inner().unwrap();
    outcomes.sort_by_key(|(i, _)| *i);
    let mut failures = Vec::new();
    for (i, outcome) in outcomes {
        let name = cases[i]
            .strip_prefix(&root)
            .unwrap_or(&cases[i])
            .display()
            .to_string();
        match outcome {
            Outcome::Pass => {}
            Outcome::Blessed => eprintln!("blessed {name}"),
            Outcome::Skipped => {
                eprintln!("note: {name} has no .stderr file yet; run with FAULTLINE_BLESS=1")
            }
            Outcome::Fail(why) => failures.push(format!("{name}: {why}")),
        }
    }
    if !failures.is_empty() {
        panic!(
            "{} ui case(s) failed:\n\n{}",
            failures.len(),
            failures.join("\n\n")
        );
    }
}

enum Outcome {
    Pass,
    Blessed,
    Skipped,
    Fail(String),
}

/// What every rustc invocation needs: the compiler, this crate's rlib and its dependencies.
struct Env {
    workspace: support::Workspace,
    out_root: PathBuf,
    /// Prefixes under which rustc shows the standard library's sources.
    std_prefixes: Vec<String>,
}

impl Env {
    fn discover() -> Env {
        let workspace = support::Workspace::discover();
        let out_root = env::temp_dir().join(format!("faultline-ui-{}", process::id()));

        let mut std_prefixes = Vec::new();
        if let Ok(out) = Command::new(&workspace.rustc)
            .args(["--print", "sysroot"])
            .output()
        {
            let sysroot = String::from_utf8_lossy(&out.stdout).trim().to_owned();
            if !sysroot.is_empty() {
                std_prefixes.push(format!("{sysroot}/lib/rustlib/src/rust/"));
            }
        }
        Env {
            workspace,
            out_root,
            std_prefixes,
        }
    }
}

fn collect_cases(dir: &Path, cases: &mut Vec<PathBuf>) {
    let Ok(entries) = fs::read_dir(dir) else {
        return;
    };
    for entry in entries.flatten() {
        let path = entry.path();
        if path.is_dir() {
            collect_cases(&path, cases);
        } else if path.extension().map_or(false, |e| e == "rs") {
            cases.push(path);
        }
    }
}

fn run_case(env: &Env, case: &Path, bless: bool) -> Outcome {
    let expected_path = case.with_extension("stderr");
    let expected = fs::read_to_string(&expected_path).ok();
    if expected.is_none() && !bless {
        return Outcome::Skipped;
    }
    let source = match fs::read_to_string(case) {
        Ok(source) => source,
        Err(e) => return Outcome::Fail(format!("cannot read the case: {e}")),
    };
    let expected_errors = match expected_error_count(&source) {
        Ok(n) => n,
        Err(why) => return Outcome::Fail(why),
    };
    let editions: &[&str] = match edition(&source) {
        Ok(Some(edition)) => &[edition],
        Ok(None) => &["2018", "2021", "2024"],
        Err(why) => return Outcome::Fail(why),
    };
    let dependency = match dependency_name(&source) {
        Ok(name) => name,
        Err(why) => return Outcome::Fail(why),
    };

    let stem = case.file_stem().unwrap_or_default().to_string_lossy();
    let crate_name: String = stem
        .chars()
        .map(|c| if c.is_ascii_alphanumeric() { c } else { '_' })
        .collect();
    let out_dir = env.out_root.join(case_id(case));
    if let Err(e) = fs::create_dir_all(&out_dir) {
        return Outcome::Fail(format!("cannot create {}: {e}", out_dir.display()));
    }
    let dir = case.parent().unwrap_or(Path::new(""));
    let mut outputs = Vec::new();
    for edition in editions {
        let output = env
            .workspace
            .rustc_as(case, dependency)
            .args([
                "--crate-name",
                &crate_name,
                "--crate-type",
                "lib",
                "--edition",
                edition,
            ])
            .args([
                "--error-format",
                "human",
                "--color",
                "never",
                "--emit",
                "metadata",
            ])
            .arg("--out-dir")
            .arg(&out_dir)
            .output();
        match output {
            Ok(output) => outputs.push((
                *edition,
                normalize(
                    &String::from_utf8_lossy(&output.stderr),
                    dir,
                    &env.std_prefixes,
                ),
            )),
            Err(e) => {
                return Outcome::Fail(format!("cannot run {}: {e}", env.workspace.rustc.display()))
            }
        }
    }
    // The 2021 output is the one kept; every other edition must print the same.
    let (_, actual) = outputs
        .iter()
        .find(|(edition, _)| *edition == "2021")
        .unwrap_or(&outputs[0])
        .clone();
    let mut problems = Vec::new();
    for (edition, other) in &outputs {
        if *other != actual {
            problems.push(format!(
                "as {edition} code, rustc prints otherwise (- 2021, + {edition}):\n{}",
                diff(&actual, other)
            ));
        }
    }
    let errors = count_errors(&actual);

    if errors != expected_errors {
        problems.push(format!(
            "expected {expected_errors} error(s), rustc reported {errors}"
        ));
    }
    let blessed = if bless && expected.as_deref() != Some(actual.as_str()) {
        if let Err(e) = fs::write(&expected_path, &actual) {
            problems.push(format!("cannot write {}: {e}", expected_path.display()));
        }
        true
    } else {
        false
    };
    if !bless {
        let expected = normalize_text(expected.as_deref().unwrap_or(""));
        if expected != actual {
            problems.push(format!(
                "stderr differs from {} (- expected, + actual):\n{}",
                expected_path
                    .file_name()
                    .unwrap_or_default()
                    .to_string_lossy(),
                diff(&expected, &actual)
            ));
        }
    }
    match (problems.is_empty(), blessed) {
        (false, _) => Outcome::Fail(problems.join("\n")),
        (true, true) => Outcome::Blessed,
        (true, false) => Outcome::Pass,
    }
}

/// A name for the case's output directory, unique across subdirectories.
fn case_id(case: &Path) -> String {
    case.to_string_lossy()
        .chars()
        .map(|c| if c.is_ascii_alphanumeric() { c } else { '_' })
        .collect()
}

/// The value of the header line `// key: value`, if the case has one.
fn header<'a>(source: &'a str, key: &str) -> Option<&'a str> {
    source
        .lines()
        .map_while(|line| line.trim().strip_prefix("//"))
        .filter_map(|line| line.trim().strip_prefix(key)?.strip_prefix(':'))
        .map(str::trim)
        .next()
}

/// Reads `// expect-errors: N`; one error otherwise.
fn expected_error_count(source: &str) -> Result<usize, String> {
    match header(source, "expect-errors") {
        Some(n) => n
            .parse()
            .map_err(|_| format!("bad expect-errors line: {n:?}")),
        None => Ok(1),
    }
}

/// Reads `// edition: YYYY`; none when the case runs in every edition it is compiled as.
fn edition(source: &str) -> Result<Option<&'static str>, String> {
    match header(source, "edition") {
        Some(edition) => match ["2015", "2018", "2021", "2024"]
            .into_iter()
            .find(|e| *e == edition)
        {
            Some(edition) => Ok(Some(edition)),
            None => Err(format!("bad edition line: {edition:?}")),
        },
        None => Ok(None),
    }
}

/// Reads `// dependency-name: NAME`; `faultline` otherwise.
fn dependency_name(source: &str) -> Result<&str, String> {
    match header(source, "dependency-name") {
        Some(name)
            if !name.is_empty() && name.bytes().all(|b| b.is_ascii_alphanumeric() || b == b'_') =>
        {
            Ok(name)
        }
        Some(name) => Err(format!("bad dependency-name line: {name:?}")),
        None => Ok("faultline"),
    }
}

fn count_errors(stderr: &str) -> usize {
    stderr
        .lines()
        .filter(|l| l.starts_with("error[") || l.starts_with("error:"))
        .filter(|l| !l.starts_with("error: aborting due to"))
        .count()
}

/// Makes rustc's output independent of where the checkout and the toolchain live: the case's
/// directory becomes `$DIR`, the standard library's sources `$RUST` (with `LL:COL` positions,
/// which move between compiler releases), and trailing whitespace goes.
fn normalize(stderr: &str, dir: &Path, std_prefixes: &[String]) -> String {
    let dir = format!("{}/", dir.display());
    let text = stderr.replace(&dir, "$DIR/");
    let lines = text.lines().map(|line| {
        let mut line = line.to_owned();
        for prefix in std_prefixes {
            line = line.replace(prefix.as_str(), "$RUST/");
        }
        line = replace_rustc_prefix(&line);
        if let Some(at) = line.find("$RUST/") {
            line = hide_position(&line, at);
        }
        // A note on an item of this crate that is configured out: its line moves with any edit.
        if let Some(at) = line.find("--> faultline/src/") {
            line = hide_position(&line, at + "--> ".len());
        }
        line
    });
    normalize_text(&lines.collect::<Vec<_>>().join("\n"))
}

/// `/rustc/<commit hash>/` is where the standard library lives in a toolchain without rust-src.
fn replace_rustc_prefix(line: &str) -> String {
    let Some(start) = line.find("/rustc/") else {
        return line.to_owned();
    };
    let rest = &line[start + "/rustc/".len()..];
    let hash_len = rest.bytes().take_while(u8::is_ascii_hexdigit).count();
    if hash_len < 7 || rest.as_bytes().get(hash_len) != Some(&b'/') {
        return line.to_owned();
    }
    format!("{}$RUST/{}", &line[..start], &rest[hash_len + 1..])
}

/// Replaces `:line:col` after the `$RUST/...` path at `at` by `:LL:COL`.
fn hide_position(line: &str, at: usize) -> String {
    let path_end = line[at..]
        .find(|c: char| c.is_whitespace())
        .map_or(line.len(), |n| at + n);
    let path = &line[at..path_end];
    let mut parts: Vec<&str> = path.rsplitn(3, ':').collect();
    if parts.len() == 3
        && parts[..2]
            .iter()
            .all(|p| !p.is_empty() && p.bytes().all(|b| b.is_ascii_digit()))
    {
        parts.reverse();
        return format!("{}{}:LL:COL{}", &line[..at], parts[0], &line[path_end..]);
    }
    line.to_owned()
}

/// Trailing whitespace off every line and trailing blank lines off the end; one final newline.
fn normalize_text(text: &str) -> String {
    let mut lines: Vec<&str> = text.lines().map(str::trim_end).collect();
    while lines.last().map_or(false, |l| l.is_empty()) {
        lines.pop();
    }
    if lines.is_empty() {
        return String::new();
    }
    let mut out = lines.join("\n");
    out.push('\n');
    out
}

/// A line diff from the longest common subsequence, `-` for expected and `+` for actual lines.
fn diff(expected: &str, actual: &str) -> String {
    let a: Vec<&str> = expected.lines().collect();
    let b: Vec<&str> = actual.lines().collect();
    let mut lcs = vec![vec![0usize; b.len() + 1]; a.len() + 1];
    for i in (0..a.len()).rev() {
        for j in (0..b.len()).rev() {
            lcs[i][j] = if a[i] == b[j] {
                lcs[i + 1][j + 1] + 1
            } else {
                lcs[i + 1][j].max(lcs[i][j + 1])
            };
        }
    }
    let (mut i, mut j) = (0, 0);
    let mut out = String::new();
    while i < a.len() || j < b.len() {
        if i < a.len() && j < b.len() && a[i] == b[j] {
            out.push_str(&format!("  {}\n", a[i]));
            i += 1;
            j += 1;
        } else if i < a.len() && (j == b.len() || lcs[i + 1][j] >= lcs[i][j + 1]) {
            out.push_str(&format!("- {}\n", a[i]));
            i += 1;
        } else {
            out.push_str(&format!("+ {}\n", b[j]));
            j += 1;
        }
    }
    out
}

#[test]
fn harness_normalizes_paths_positions_and_whitespace() {
    let dir = Path::new("/src/faultline/tests/ui/attr");
    let prefixes = ["/sysroot/lib/rustlib/src/rust/".to_owned()];
    // (rustc's line, normalized line)
    let cases = [
        (
            " --> /src/faultline/tests/ui/attr/dup.rs:4:7",
            " --> $DIR/dup.rs:4:7",
        ),
        (
            "   --> /rustc/59807616e1fa2540/library/core/src/fmt/mod.rs:102:1",
            "   --> $RUST/library/core/src/fmt/mod.rs:LL:COL",
        ),
        (
            "  --> /sysroot/lib/rustlib/src/rust/library/core/src/ops.rs:7:22 ",
            "  --> $RUST/library/core/src/ops.rs:LL:COL",
        ),
        (
            "note: in /rustc/notahash/x.rs:1:2",
            "note: in /rustc/notahash/x.rs:1:2",
        ),
        ("error: trailing blanks   ", "error: trailing blanks"),
    ];
    for (input, expected) in cases {
        assert_eq!(
            normalize(input, dir, &prefixes),
            format!("{expected}\n"),
            "{input:?}"
        );
    }
    assert_eq!(normalize("error: x\n\n  \n", dir, &prefixes), "error: x\n");
    assert_eq!(normalize("", dir, &prefixes), "");
}

#[test]
fn harness_counts_errors_and_reads_expectations() {
    let stderr = "error: first\nerror[E0277]: second\n  error: indented is a note\nwarning: w\n\
                  error: aborting due to 2 previous errors\n";
    assert_eq!(count_errors(stderr), 2);
    assert_eq!(expected_error_count("use x;\n"), Ok(1));
    assert_eq!(expected_error_count("// expect-errors: 3\nuse x;\n"), Ok(3));
    assert!(expected_error_count("// expect-errors: many\n").is_err());
    assert_eq!(edition("use x;\n"), Ok(None));
    assert_eq!(edition("// edition: 2015\nuse x;\n"), Ok(Some("2015")));
    assert!(edition("// edition: 2017\n").is_err());
    // Header lines are read down to the first line that is no comment.
    let headed = "// edition: 2015\n// expect-errors: 2\n// dependency-name: fl\nuse x;\n";
    assert_eq!(edition(headed), Ok(Some("2015")));
    assert_eq!(expected_error_count(headed), Ok(2));
    assert_eq!(dependency_name(headed), Ok("fl"));
    assert_eq!(
        dependency_name("use x;\n// dependency-name: fl\n"),
        Ok("faultline")
    );
    assert!(dependency_name("// dependency-name: a-b\n").is_err());
}

#[test]
fn harness_diff_marks_changed_lines() {
    assert_eq!(
        diff("a\nb\nc\n", "a\nB\nc\nd\n"),
        "  a\n- b\n+ B\n  c\n+ d\n"
    );
    assert_eq!(diff("same\n", "same\n"), "  same\n");
}
