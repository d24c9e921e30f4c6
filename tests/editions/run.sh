#!/usr/bin/env bash
# Compiles tests/editions/run_pass.rs as 2015, 2018, 2021 and 2024 code against the faultline
# rlib that cargo builds, with warnings denied, and runs each program.
# usage: run.sh TARGET_DIR        (CARGO, CARGO_FLAGS and RUSTC are taken from the environment)
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
target_dir=${1:?usage: $0 TARGET_DIR}
cargo=${CARGO:-cargo}
rustc=${RUSTC:-rustc}
read -r -a cargo_flags <<<"${CARGO_FLAGS:---offline}"
out=$target_dir/editions
mkdir -p "$out"

# The exact rlib this build produced (several libfaultline-*.rlib can sit in deps/), and the
# directory of the derive it was built against.
messages=$(cd "$root" && CARGO_TARGET_DIR=$target_dir "$cargo" build "${cargo_flags[@]}" \
    -p faultline --message-format=json)
artifact() {
    grep -oE '"filenames":\["[^"]*/'"$1"'"' <<<"$messages" | sed 's/.*\["//; s/"$//' | tail -n 1
}
rlib=$(artifact 'libfaultline(-[0-9a-f]+)?\.rlib')
derive=$(artifact 'libfaultline_derive-[0-9a-f]+\.(so|dylib|dll)')
if [ -z "$rlib" ] || [ -z "$derive" ]; then
    echo "editions: cargo reported no faultline rlib or derive library" >&2
    exit 1
fi
deps=$(dirname "$derive")

pids=()
for edition in 2015 2018 2021 2024; do
    (
        "$rustc" --edition "$edition" -D warnings --crate-name run_pass_$edition \
            -o "$out/run_pass_$edition" "$root/tests/editions/run_pass.rs" \
            --extern faultline="$rlib" -L dependency="$deps" &&
            "$out/run_pass_$edition" >"$out/run_pass_$edition.out"
    ) >"$out/$edition.log" 2>&1 &
    pids+=("$!:$edition")
done

failed=0
for entry in "${pids[@]}"; do
    if ! wait "${entry%%:*}"; then
        failed=1
        echo "editions: edition ${entry#*:} failed:"
        cat "$out/${entry#*:}.log"
    fi
done
[ "$failed" -eq 0 ] || exit 1
echo "editions: run_pass.rs compiles and passes as 2015, 2018, 2021 and 2024 code"
