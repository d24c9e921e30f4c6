#!/usr/bin/env bash
# Packages faultline-bridge, faultline-derive and faultline as `cargo publish` would, checks what
# the derive's and the bridge's packages ship, unpacks them into a fresh directory and builds and
# runs a program against the unpacked packages alone, offline.
# usage: run.sh TARGET_DIR        (CARGO and CARGO_FLAGS are taken from the environment)
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
target_dir=${1:?usage: $0 TARGET_DIR}
cargo=${CARGO:-cargo}
read -r -a cargo_flags <<<"${CARGO_FLAGS:---offline}"
work=$target_dir/package-test
rm -rf "$work"
mkdir -p "$work/unpacked" "$work/consumer/src"

fail() {
    echo "package: $*" >&2
    exit 1
}

(cd "$root" && CARGO_TARGET_DIR=$work/build "$cargo" package "${cargo_flags[@]}" --no-verify \
    --allow-dirty -p faultline-bridge -p faultline-derive -p faultline)
version=$(sed -n 's/^version = "\(.*\)"$/\1/p' "$root/faultline/Cargo.toml" | head -n 1)
bridge_crate=$work/build/package/faultline-bridge-$version.crate
derive_crate=$work/build/package/faultline-derive-$version.crate
runtime_crate=$work/build/package/faultline-$version.crate
[ -f "$bridge_crate" ] && [ -f "$derive_crate" ] && [ -f "$runtime_crate" ] || fail "no .crate files in $work/build/package"

# The derive's package: every engine source its units include and every header outside src/cli/
# (what build.rs compiles), none of the engine's tests, fuzz corpus, tools, CLI-only sources
# (src/cli, units/cli.cpp) or build files.
listing=$(tar -tzf "$derive_crate" | sed "s|^faultline-derive-$version/||")
engine=$root/faultline-derive/engine
for path in $(sed -n 's|^#include "\.\./\(.*\)"$|engine/\1|p' "$engine"/units/derive*.cpp) \
    $(cd "$root/faultline-derive" && find engine/src engine/include -name '*.h' ! -path '*/cli/*') \
    $(cd "$root/faultline-derive" && ls engine/units/derive*.cpp); do
    grep -qxF "$path" <<<"$listing" || fail "faultline-derive package lacks $path"
done
for path in build.rs src/lib.rs README.md; do
    grep -qxF "$path" <<<"$listing" || fail "faultline-derive package lacks $path"
done
if stray=$(grep -E '^engine/(tests|fuzz|tools|bench|build[^/]*|src/cli)/|^engine/(CMakeLists.txt|units/cli.cpp)$' <<<"$listing"); then
    fail "faultline-derive package ships files it does not need:"$'\n'"$stray"
fi
# The bridge's package: its sources, and nothing of the engine.
listing=$(tar -tzf "$bridge_crate" | sed "s|^faultline-bridge-$version/||")
for path in src/lib.rs src/wire.rs README.md; do
    grep -qxF "$path" <<<"$listing" || fail "faultline-bridge package lacks $path"
done
if stray=$(grep -vE '^(Cargo\.(toml|toml\.orig|lock)|\.cargo_vcs_info\.json|README\.md|LICENSE[^/]*|CHANGELOG\.md|src/.*\.rs)$' <<<"$listing"); then
    fail "faultline-bridge package ships files it does not need:"$'\n'"$stray"
fi
tar -xzf "$bridge_crate" -C "$work/unpacked"
tar -xzf "$derive_crate" -C "$work/unpacked"
tar -xzf "$runtime_crate" -C "$work/unpacked"

# The packages carry the licences their manifests declare and the changelog, as files (the
# repository links them to the root copies), with an entry for this version.
for package in faultline faultline-bridge faultline-derive; do
    for file in LICENSE-MIT LICENSE-APACHE CHANGELOG.md; do
        [ -f "$work/unpacked/$package-$version/$file" ] && [ -s "$work/unpacked/$package-$version/$file" ] ||
            fail "$package package lacks $file"
    done
    grep -qxF "## [$version]" "$work/unpacked/$package-$version/CHANGELOG.md" ||
        fail "$package: CHANGELOG.md has no entry for $version"
done
grep -qF 'Apache License' "$work/unpacked/faultline-$version/LICENSE-APACHE" &&
    grep -qxF 'Copyright (c) the faultline developers' "$work/unpacked/faultline-$version/LICENSE-MIT" ||
    fail "the licence files are not the MIT and Apache texts"

# What crates.io and docs.rs read, in the manifests as published.
for package in faultline faultline-bridge faultline-derive; do
    manifest=$work/unpacked/$package-$version/Cargo.toml
    for key in description license repository documentation readme keywords categories \
        rust-version; do
        grep -q "^$key = " "$manifest" || fail "$package: no $key in the published Cargo.toml"
    done
    grep -qxF '[package.metadata.docs.rs]' "$manifest" || fail "$package: no docs.rs settings"
done
sed -n '/^\[dependencies.faultline-derive\]/,/^\[/p' "$work/unpacked/faultline-$version/Cargo.toml" |
    grep -qxF "version = \"=$version\"" || fail "faultline does not depend on faultline-derive =$version"
sed -n '/^\[dependencies.faultline-bridge\]/,/^\[/p' "$work/unpacked/faultline-derive-$version/Cargo.toml" |
    grep -qxF "version = \"=$version\"" ||
    fail "faultline-derive does not depend on faultline-bridge =$version"

# The published manifests name each other by version only; the patch points the registry names
# at the unpacked packages, so nothing comes from the repository or the network.
cat >"$work/consumer/Cargo.toml" <<TOML
[package]
name = "faultline-package-consumer"
version = "0.0.0"
edition = "2021"
publish = false

[dependencies]
faultline = "=$version"

[patch.crates-io]
faultline = { path = "../unpacked/faultline-$version" }
faultline-derive = { path = "../unpacked/faultline-derive-$version" }
faultline-bridge = { path = "../unpacked/faultline-bridge-$version" }

[workspace]
TOML
cp "$root/tests/editions/run_pass.rs" "$work/consumer/src/main.rs"

(cd "$work/consumer" && CARGO_TARGET_DIR=$work/consumer-target "$cargo" run "${cargo_flags[@]}" -q)
echo "package: the three packages build and run from their .crate files"
