#!/usr/bin/env bash
# Proves the declared rust-version with an old toolchain (Debian 12's rustc 1.63 and cargo by
# default): builds the crates with std from a copy of their sources (no Cargo.lock, which old
# cargo cannot read), runs the examples named by MSRV_EXAMPLES (default config_errors) and
# compares their output with the current toolchain's, then compiles and runs
# tests/editions/run_pass.rs.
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
    "$src/faultline-derive/engine/"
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
    "$work/target/debug/examples/$example" >"$work/$example.old"
    (cd "$root" && CARGO_TARGET_DIR=$target_dir "$cargo" run "${cargo_flags[@]}" -q -p faultline \
        --example "$example") >"$work/$example.new"
    diff -u "$work/$example.new" "$work/$example.old" ||
        fail "example $example prints differently when built by rustc $old_version"
done
rlib=$(ls -t "$work"/target/debug/deps/libfaultline-*.rlib | head -n 1)
"$old_rustc" --edition 2021 -D warnings -o "$work/run_pass" "$root/tests/editions/run_pass.rs" \
    --extern faultline="$rlib" -L dependency="$work/target/debug/deps"
"$work/run_pass"
echo "msrv: faultline, faultline-bridge and faultline-derive build and run with rustc $old_version"
