//! The crate docs quote rustc's errors inside generated code: each UI case under
//! `tests/ui/rustc` is one of them, and the first line of its expected output must appear in
//! the docs word for word, so that the docs change when rustc's wording does.

use std::fs;
use std::path::Path;

#[test]
fn docs_quote_the_first_line_of_each_rustc_error() {
    let root = Path::new(env!("CARGO_MANIFEST_DIR"));
    let docs = fs::read_to_string(root.join("src/lib.rs")).expect("src/lib.rs");
    let docs = docs
        .lines()
        .filter_map(|line| line.strip_prefix("//!"))
        .collect::<Vec<_>>()
        .join("\n");
    let mut checked = 0;
    let mut missing = Vec::new();
    for entry in fs::read_dir(root.join("tests/ui/rustc")).expect("tests/ui/rustc") {
        let path = entry.expect("a directory entry").path();
        if path.extension().map_or(true, |ext| ext != "stderr") {
            continue;
        }
        let text = fs::read_to_string(&path).expect("a .stderr file");
        let first = text.lines().next().unwrap_or_default();
        checked += 1;
        if !docs.contains(first) {
            missing.push(format!("{}: {first}", path.display()));
        }
    }
    assert!(checked > 0, "no .stderr files under tests/ui/rustc");
    assert!(
        missing.is_empty(),
        "the crate docs do not quote these messages:\n{}",
        missing.join("\n")
    );
}
