#!/usr/bin/env bash
# Checks faultline-expand end to end: which items it finds, what it prints, its exit codes.
# usage: faultline_expand_test.sh path/to/faultline-expand
set -uo pipefail

tool=${1:?usage: $0 path/to/faultline-expand}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# expect NAME WANT_STATUS STDOUT_GREP STDERR_GREP [ARGS...] < input
expect() {
    local name=$1 want=$2 out_pattern=$3 err_pattern=$4
    shift 4
    "$tool" "$@" >"$work/out" 2>"$work/err"
    local got=$?
    local ok=1
    [ "$got" -eq "$want" ] || ok=0
    if [ -n "$out_pattern" ] && ! grep -qE -- "$out_pattern" "$work/out"; then ok=0; fi
    if [ -n "$err_pattern" ] && ! grep -qE -- "$err_pattern" "$work/err"; then ok=0; fi
    if [ "$ok" -eq 0 ]; then
        failures=$((failures + 1))
        echo "FAIL $name: status $got (want $want)"
        echo "--- stdout"; cat "$work/out"; echo "--- stderr"; cat "$work/err"
    fi
}

cat >"$work/items.rs" <<'RS'
use faultline::Error;

#[derive(Debug)]
struct NotDerived;

fn helper() -> u8 { 0 }

#[derive(Error, Debug)]
#[error("first")]
pub struct First;

pub(crate) mod nested {
    #[derive(Debug, faultline::Error)]
    pub enum Second<const N: usize = { 3 }> {
        #[error("n")]
        A,
    }
}

#[derive(Error)]
#[error("third {0}")]
struct Third(u8) where u8: Copy;
RS

# The canonical form: one generated item per line.
expect "finds every derive, in order" 0 '^// derive\(Error\) for First$' '' --no-rustfmt "$work/items.rs"
names=$(grep '^// derive' "$work/out" | tr '\n' ' ')
[ "$names" = "// derive(Error) for First // derive(Error) for Second // derive(Error) for Third " ] ||
    { failures=$((failures + 1)); echo "FAIL item order: $names"; }
expect "prints one generated impl per line" 0 '^# \[ allow \( unused_qualifications \) \].* impl :: core :: fmt :: Display for First \{' '' --no-rustfmt "$work/items.rs"
expect "--item picks one item" 0 'for Third' '' --item Third --no-rustfmt "$work/items.rs"
grep -q 'for First' "$work/out" && { failures=$((failures + 1)); echo "FAIL --item printed First"; }
expect "--item without a match" 2 '' 'no item named Missing' --item Missing "$work/items.rs"

# A #[location] field: the conversion tracks its caller and fills the field.
cat >"$work/location.rs" <<'RS'
#[derive(Error, Debug)]
#[error("read failed")]
struct ReadError {
    #[from]
    cause: std::io::Error,
    #[location]
    at: &'static std::panic::Location<'static>,
}
RS
expect "#[location] makes from track its caller" 0 \
    '# \[ track_caller \] fn from \( source : std :: io :: Error \) -> Self \{ ReadError \{ cause : source , at : :: core :: panic :: Location :: caller \(\) , \} \}' \
    '' --no-rustfmt "$work/location.rs"
grep -c track_caller "$work/out" | grep -qx 1 ||
    { failures=$((failures + 1)); echo "FAIL track_caller outside the From impl"; cat "$work/out"; }

# rustfmt, when it runs; the canonical form when it cannot be run or fails.
if command -v rustfmt >/dev/null 2>&1; then
    expect "formats with rustfmt" 0 '^impl ::core::fmt::Display for First \{$' '' "$work/items.rs"
    grep -q '^// derive(Error) for Third$' "$work/out" ||
        { failures=$((failures + 1)); echo "FAIL rustfmt dropped the item headers"; }
    grep -q '^#\[automatically_derived\]$' "$work/out" ||
        { failures=$((failures + 1)); echo "FAIL rustfmt output lacks one attribute per line"; }
else
    echo "note: rustfmt not on PATH, formatted output not checked"
fi
RUSTFMT=$work/no-such-rustfmt expect "no rustfmt: canonical text, and a note saying so" 0 \
    '^# \[ allow' "^faultline-expand: note: not formatted with rustfmt: cannot run \`$work/no-such-rustfmt\` \\(from RUSTFMT\\)" \
    "$work/items.rs"
printf '#!/bin/sh\n[ "$1" = --version ] && exit 0\nexit 1\n' >"$work/failing-rustfmt"
chmod +x "$work/failing-rustfmt"
RUSTFMT=$work/failing-rustfmt expect "rustfmt fails: canonical text, and a note saying so" 0 \
    '^# \[ allow' 'note: not formatted with rustfmt: `.*failing-rustfmt` failed on the expansion' \
    "$work/items.rs"
RUSTFMT=$work/no-such-rustfmt expect "--no-rustfmt: no note" 0 '^# \[ allow' '' --no-rustfmt "$work/items.rs"
[ -s "$work/err" ] && { failures=$((failures + 1)); echo "FAIL --no-rustfmt wrote to stderr:"; cat "$work/err"; }
ls "${TMPDIR:-/tmp}"/faultline-expand-* >/dev/null 2>&1 &&
    { failures=$((failures + 1)); echo "FAIL temporary files left behind"; }

# Errors as rustc shows them: message, position, source line, carets under the span.
printf '#[derive(Error)]\n#[error("u")]\nunion U { a: u32 }\n' >"$work/union.rs"
expect "a compile error is rendered like rustc's" 1 'compile_error' \
    '^error: union as errors are not supported$' --no-rustfmt "$work/union.rs"
want=$(printf 'error: union as errors are not supported\n --> %s\n  |\n2 | #[error("u")]\n  | ^^^^^^^^^^^^^' \
    "$work/union.rs:2:1")
[ "$(cat "$work/err")" = "$want" ] ||
    { failures=$((failures + 1)); echo "FAIL rendering:"; cat "$work/err"; echo "want:"; echo "$want"; }

# Columns count characters, and a tab in the line stays a tab under it.
printf '#[derive(Error)]\n#[error("x")]\nstruct S {\n\t/* \xc3\xa9 */ #[source] #[source] a: E,\n}\n' \
    >"$work/tabs.rs"
expect "carets under a span after a tab and a multibyte character" 1 '' \
    '^ --> .*/tabs.rs:4:20$' --no-rustfmt "$work/tabs.rs"
caret_line=$(tail -n 1 "$work/err")
[ "$caret_line" = "$(printf '  | \t                  ^^^^^^^^^')" ] ||
    { failures=$((failures + 1)); echo "FAIL caret line: '$caret_line'"; }

{ printf '\n%.0s' $(seq 9); printf '#[derive(Error)]\n#[error("u")] union U { a: u32 }\n'; } \
    >"$work/wide.rs"
expect "the gutter widens with the line number" 1 '' '^11 \| #\[error' "$work/wide.rs"
grep -qx '   |' "$work/err" || { failures=$((failures + 1)); echo "FAIL gutter"; cat "$work/err"; }

expect "stdin with -, and lex errors" 1 '' '^ --> <stdin>:1:8$' - <<<'struct "unterminated'
expect "stdin without a file" 0 'for First' '' --no-rustfmt <"$work/items.rs"
expect "unreadable file" 2 '' 'cannot read .*nonexistent.rs' "$work/nonexistent.rs"
expect "unknown option" 2 '' 'unknown option --bogus' --bogus "$work/items.rs"
expect "two files" 2 '' 'more than one input file' "$work/items.rs" "$work/union.rs"
expect "help documents exit codes" 0 '2  usage error' '' --help
grep -q '1  the source does not lex' "$work/out" || { failures=$((failures + 1)); echo "FAIL help"; }
version=$(sed -n 's/^version = "\(.*\)"$/\1/p' "$(dirname "$0")/../../Cargo.toml")
expect "--version is faultline-derive's" 0 "^faultline-expand $version\$" '' --version
expect "-V" 0 "^faultline-expand $version\$" '' -V
expect "a file without derives" 0 '' '' - <<<'fn main() {}'
[ -s "$work/out" ] && { failures=$((failures + 1)); echo "FAIL output for no derives"; }

if [ "$failures" -gt 0 ]; then
    echo "faultline-expand: $failures check(s) failed"
    exit 1
fi
echo "faultline-expand: all checks passed"
