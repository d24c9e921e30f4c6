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

expect "finds every derive, in order" 0 '^// derive\(Error\) for First$' '' "$work/items.rs"
names=$(grep '^// derive' "$work/out" | tr '\n' ' ')
[ "$names" = "// derive(Error) for First // derive(Error) for Second // derive(Error) for Third " ] ||
    { failures=$((failures + 1)); echo "FAIL item order: $names"; }
expect "prints one generated impl per line" 0 '^# \[ allow \( unused_qualifications \) \].* impl :: core :: fmt :: Display for First \{' '' "$work/items.rs"
expect "--item picks one item" 0 'for Third' '' --item Third "$work/items.rs"
grep -q 'for First' "$work/out" && { failures=$((failures + 1)); echo "FAIL --item printed First"; }
expect "--item without a match" 2 '' 'no item named Missing' --item Missing "$work/items.rs"

printf '#[derive(Error)]\n#[error("u")]\nunion U { a: u32 }\n' >"$work/union.rs"
expect "a compile error is rendered with its position" 1 'compile_error' \
    "^$work/union.rs:2:1: error: union as errors are not supported$" "$work/union.rs"

expect "stdin and lex errors" 1 '' '^<stdin>:1:8: error: ' - <<<'struct "unterminated'
expect "unreadable file" 2 '' 'cannot read .*nonexistent.rs' "$work/nonexistent.rs"
expect "no file" 2 '' 'no input file'
expect "unknown option" 2 '' 'unknown option --bogus' --bogus "$work/items.rs"
expect "help documents exit codes" 0 '2  usage error' '' --help
expect "a file without derives" 0 '' '' - <<<'fn main() {}'

if [ "$failures" -gt 0 ]; then
    echo "faultline-expand: $failures check(s) failed"
    exit 1
fi
echo "faultline-expand: all checks passed"
