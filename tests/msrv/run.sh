#!/usr/bin/env bash
# Proves the declared rust-version with an old toolchain (Debian 12's rustc 1.63 and cargo by
# default): builds the crates with std from a copy of their sources (no Cargo.lock, which old
# cargo cannot read), runs the examples named by MSRV_EXAMPLES (default config_errors) and
# compares their output with the current toolchain's, then compiles and runs
# tests/editions/run_pass.rs. Then the failures a user of an old toolchain can meet: no C++
# compiler (with the old cargo and the current one), a default C++ compiler that fails, no std
# before Rust 1.81; and the build scripts' rerun lines.
# usage: run.sh TARGET_DIR  (MSRV_RUSTC, MSRV_CARGO, MSRV_EXAMPLES, CARGO, CARGO_FLAGS from the env)
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
target_dir=${1:?usage: $0 TARGET_DIR}
old_rustc=${MSRV_RUSTC:-/usr/bin/rustc}
old_cargo=${MSRV_CARGO:-/usr/bin/cargo}
cargo=${CARGO:-cargo}
read -r -a cargo_flags <<<"${CARGO_FLAGS:---offline}"
work=$target_dir/msrv

fail() {
    echo "msrv: $*" >&2
    exit 1
}

for tool in "$old_rustc" "$old_cargo"; do
    [ -x "$tool" ] || fail "$tool not found: install Debian's rustc and cargo packages (apt-get install rustc cargo), or set MSRV_RUSTC and MSRV_CARGO"
done
declared=$(sed -n 's/^rust-version = "\(.*\)"$/\1/p' "$root/faultline/Cargo.toml")
for package in faultline-bridge faultline-derive; do
    other=$(sed -n 's/^rust-version = "\(.*\)"$/\1/p' "$root/$package/Cargo.toml")
    [ "$declared" = "$other" ] ||
        fail "faultline declares rust-version $declared, $package $other"
done
old_version=$("$old_rustc" --version | cut -d' ' -f2)
[ "$old_version" = "$declared" ] || [ "$old_version" = "$declared.0" ] ||
    fail "$old_rustc is $old_version, but the crates declare rust-version $declared"

# A copy of what the packages ship; timestamps kept, so an unchanged tree rebuilds nothing.
src=$work/src
rm -rf "$src"
mkdir -p "$src/faultline" "$src/faultline-bridge" "$src/faultline-derive/engine"
cp -a "$root/faultline/Cargo.toml" "$root/faultline/build.rs" "$root/faultline/src" \
    "$root/faultline/examples" "$src/faultline/"
cp -a "$root/faultline-bridge/Cargo.toml" "$root/faultline-bridge/src" "$src/faultline-bridge/"
cp -a "$root/faultline-derive/Cargo.toml" "$root/faultline-derive/build.rs" \
    "$root/faultline-derive/src" "$src/faultline-derive/"
cp -a "$root/faultline-derive/engine/src" "$root/faultline-derive/engine/include" \
    "$root/faultline-derive/engine/units" "$src/faultline-derive/engine/"
cp -a "$root/README.md" "$src/"
printf '[workspace]\nmembers = ["faultline", "faultline-bridge", "faultline-derive"]\n' >"$src/Cargo.toml"

old() {
    (cd "$src" && RUSTC=$old_rustc RUSTDOC=${old_rustc%rustc}rustdoc CARGO_TARGET_DIR=$work/target \
        "$old_cargo" "$@")
}
old build --offline -p faultline
# Each example's output must match the current toolchain's.
for example in ${MSRV_EXAMPLES-config_errors}; do
    old build --offline -p faultline --example "$example"
    # A backtrace would differ between the toolchains.
    env -u RUST_BACKTRACE -u RUST_LIB_BACKTRACE "$work/target/debug/examples/$example" >"$work/$example.old"
    (cd "$root" && env -u RUST_BACKTRACE -u RUST_LIB_BACKTRACE CARGO_TARGET_DIR=$target_dir "$cargo" run "${cargo_flags[@]}" -q -p faultline \
        --example "$example") >"$work/$example.new"
    diff -u "$work/$example.new" "$work/$example.old" ||
        fail "example $example prints differently when built by rustc $old_version"
done
rlib=$(ls -t "$work"/target/debug/deps/libfaultline-*.rlib | head -n 1)
"$old_rustc" --edition 2021 -D warnings -o "$work/run_pass" "$root/tests/editions/run_pass.rs" \
    --extern faultline="$rlib" -L dependency="$work/target/debug/deps"
"$work/run_pass"

# expect_failure NAME MESSAGE COMMAND...: the command fails, and its output has MESSAGE.
expect_failure() {
    local name=$1 message=$2
    shift 2
    if "$@" >"$work/$name.log" 2>&1; then
        fail "$name: the build succeeded"
    fi
    grep -qF -- "$message" "$work/$name.log" ||
        { cat "$work/$name.log" >&2; fail "$name: the output lacks: $message"; }
}
no_compiler="faultline-derive: no C++20 compiler found: \`/nonexistent/c++\` (from CXX) does not exist; install g++ or clang++"
# The build script runs again once CXX changes; its own target dir keeps the others' builds.
expect_failure no-compiler-old "$no_compiler" \
    env CXX=/nonexistent/c++ CARGO_TARGET_DIR="$work/target-nocxx" \
    bash -c 'cd "$0" && RUSTC=$1 "$2" build --offline -p faultline-derive' "$src" "$old_rustc" "$old_cargo"
expect_failure no-compiler-new "$no_compiler" \
    env CXX=/nonexistent/c++ CARGO_TARGET_DIR="$work/target-nocxx-new" \
    bash -c 'cd "$0" && "$1" build "${@:2}" -p faultline-derive' "$src" "$cargo" "${cargo_flags[@]}"
# On the script's stderr, which every cargo shows, not only in the cargo::error line.
for name in no-compiler-old no-compiler-new; do
    sed -n '/--- stderr/,$p' "$work/$name.log" | grep -qF -- "$no_compiler" ||
        { cat "$work/$name.log" >&2; fail "$name: the message is not on the build script's stderr"; }
done

# The default compilers: clang++ first; one that fails (as a clang++ finding no C++ headers
# does) is followed by the next one found, which builds the engine; if that fails too, its own
# errors are shown. A compiler set in CXX is never replaced.
fake=$work/fake-compilers
rm -rf "$fake" && mkdir -p "$fake/clang" "$fake/all"
for tool in clang/clang++ all/clang++ all/c++ all/g++; do
    printf '#!/bin/sh\necho "%s: fatal error: no C++ headers" >&2\nexit 1\n' "${tool#*/}" >"$fake/$tool"
    chmod +x "$fake/$tool"
done
# derive_build NAME VAR=VALUE...: builds the derive in its own target dir with the variables set.
derive_build() {
    (cd "$src" && env CARGO_TARGET_DIR="$work/target-$1" "${@:2}" \
        "$cargo" build "${cargo_flags[@]}" -p faultline-derive)
}
derive_build fallback PATH="$fake/clang:$PATH" >"$work/fallback.log" 2>&1 ||
    { cat "$work/fallback.log" >&2; fail "fallback: a failing clang++ was not followed by c++"; }
grep -qF "\`$fake/clang/clang++\` cannot compile the engine" "$work/fallback.log" ||
    { cat "$work/fallback.log" >&2; fail "fallback: no warning names the failing clang++"; }
expect_failure fallback-all "compiling the C++20 engine with \`$fake/all/c++\` failed" \
    derive_build fallback-all PATH="$fake/all:$PATH"
grep -qF "c++: fatal error: no C++ headers" "$work/fallback-all.log" ||
    { cat "$work/fallback-all.log" >&2; fail "fallback-all: the last compiler's errors are not shown"; }
expect_failure named-cxx "compiling the C++20 engine with \`$fake/clang/clang++\` failed" \
    derive_build named-cxx CXX="$fake/clang/clang++"
if grep -qF "trying" "$work/named-cxx.log"; then
    cat "$work/named-cxx.log" >&2
    fail "named-cxx: the compiler set in CXX was replaced"
fi

# Without std, the first compiler with `core::error::Error` is 1.81: one error saying so.
expect_failure nostd-old "faultline without its \`std\` feature needs Rust 1.81 or newer" \
    old build --offline -p faultline --no-default-features
errors=$(grep -c '^error' "$work/nostd-old.log" || true)
[ "$errors" -eq 2 ] || # the message, and cargo's "could not compile"
    { cat "$work/nostd-old.log" >&2; fail "nostd-old: $errors error lines, want the one message"; }

# Cargo tracks the variables it sets itself; rerun lines name only what the user sets.
for output in "$work"/target/debug/build/faultline-*/output; do
    if cargo_set=$(grep -E '^cargo:rerun-if-env-changed=(CARGO_[A-Z_]*|OUT_DIR|TARGET|HOST|NUM_JOBS|OPT_LEVEL|DEBUG|PROFILE|RUSTC|RUSTDOC|RUSTC_WRAPPER|RUSTC_LINKER)$' "$output"); then
        fail "a build script tracks variables cargo sets itself ($output):"$'\n'"$cargo_set"
    fi
done
echo "msrv: faultline, faultline-bridge and faultline-derive build and run with rustc $old_version, and fail clearly"
