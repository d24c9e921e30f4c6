#!/bin/sh
# faultline's benchmarks, offline, printing one table per section:
#
#   bench/run.sh                 every section, 5 rounds each (about 10 minutes)
#   bench/run.sh clean           1. clean build: faultline vs hand-written vs a syn-based derive
#                                   (and Debian's snafu and derive_more when installed; they are
#                                   not installed here), and the critical path from --timings
#   bench/run.sh derive          2. rebuild of a crate of 600, 3,000 and 15,000 derived error
#                                   types after a touch, build and check, incremental (cargo's
#                                   default for the user's crate) and not: faultline against its
#                                   expansion pasted in and idiomatic hand-written impls, beside
#                                   the floors (a no-op derive, a derive replaying faultline's
#                                   output); and the phases of a derive (bridge feature
#                                   phase-times). --sizes 3000 for one size, --big-runs N rounds
#                                   above 3,000 types (default 3)
#   bench/run.sh engine          3. Google Benchmark of the C++ engine alone
#   bench/run.sh --runs 3 ...    fewer rounds;  --quick: a one-round smoke run of small sizes
#   bench/run.sh --dir DIR ...   build the generated projects in DIR (default build/bench)
#   bench/run.sh --cxx g++ ...   the engine compiled by this C++ compiler (default: the one
#                                faultline-derive's build script picks, clang++ first)
#
# Needs cargo, cmake, ninja, a C++ compiler, python3, libbenchmark-dev, and Debian's syn, quote
# and proc-macro2 sources (installed here with apt-get when missing; the syn-based project alone
# uses them, through a source replacement in its own .cargo/config.toml).
# Every cargo build runs with CARGO_INCREMENTAL=0, as a registry dependency builds, except the
# derive section's incremental tables.
set -eu
here=$(cd "$(dirname "$0")" && pwd)

missing=
for pkg in librust-syn-dev librust-quote-dev librust-proc-macro2-dev libbenchmark-dev; do
    dpkg -s "$pkg" >/dev/null 2>&1 || missing="$missing $pkg"
done
if [ -n "$missing" ]; then
    echo "bench: installing$missing"
    apt-get install -y $missing >/dev/null || { apt-get update >/dev/null && apt-get install -y $missing >/dev/null; }
fi

exec python3 "$here/bench.py" "$@"
