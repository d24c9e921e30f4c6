#!/usr/bin/env python3
"""faultline's build-cost benchmarks. Run through bench/run.sh, which documents the options.

Three sections, each measured on this machine in one run:
  clean   clean `cargo build` of a one-error binary: faultline vs hand-written vs a syn derive
          (and Debian's snafu and derive_more where their packages are installed), and the
          critical path of faultline's clean build from `cargo build --timings`
  derive  rebuild of a crate of many derived error types against the same crate with the
          expansion pasted in and with idiomatic hand-written impls, beside the floors of any
          derive (a no-op derive, a derive replaying faultline's output), incremental or not
  engine  Google Benchmark of the C++ engine alone (faultline-derive/engine/bench)

Every pair is measured back to back in the same round, and each ratio is taken round by round,
so that load from other work on the machine shifts both sides alike.
"""

import argparse
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEBIAN_REGISTRY = "/usr/share/cargo/registry"

# ---- measuring -------------------------------------------------------------------------------


class Sample:
    """One timed command: wall seconds, user+sys seconds of it and its children, peak RSS (MiB)
    of the largest process in the tree."""

    def __init__(self, wall, cpu, rss):
        self.wall, self.cpu, self.rss = wall, cpu, rss


def clean_env():
    env = dict(os.environ)
    # A caller's jobserver, wrapper or flags would change what is measured.
    for key in ["CARGO_TARGET_DIR", "RUSTFLAGS", "CARGO_ENCODED_RUSTFLAGS", "RUSTC_WRAPPER",
                "RUSTC_WORKSPACE_WRAPPER", "CARGO_BUILD_JOBS", "MAKEFLAGS", "MFLAGS",
                "CARGO_MAKEFLAGS", "CARGO_INCREMENTAL", "CXX", "CXXFLAGS"]:
        env.pop(key, None)
    env["CARGO_TERM_COLOR"] = "never"
    # As users get the crates from a registry: a path dependency would build incrementally,
    # which is slower, and the syn stack comes from a directory source, which does not.
    env["CARGO_INCREMENTAL"] = "0"
    return env


ENV = clean_env()


def timed(cmd, cwd, target_dir=None, env=None):
    """Runs `cmd`, failing loudly; wait4 gives the rusage of the whole tree it waited for."""
    env = env or ENV
    env = dict(env, CARGO_TARGET_DIR=target_dir) if target_dir else env
    start = time.perf_counter()
    proc = subprocess.Popen(cmd, cwd=cwd, env=env, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT)
    out = proc.stdout.read()
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - start
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0:
        sys.stderr.write(out.decode(errors="replace"))
        sys.exit(f"bench: `{' '.join(cmd)}` failed in {cwd}")
    return Sample(wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024.0)


def run(cmd, cwd, quiet=True):
    result = subprocess.run(cmd, cwd=cwd, env=ENV, capture_output=quiet, text=True)
    if result.returncode != 0:
        if quiet:
            sys.stderr.write(result.stdout + result.stderr)
        sys.exit(f"bench: `{' '.join(cmd)}` failed in {cwd}")
    return result.stdout if quiet else ""


def mmm(values):
    """min / median / max."""
    return min(values), statistics.median(values), max(values)


def fmt3(values, unit="s", digits=2):
    lo, med, hi = mmm(values)
    return f"{med:.{digits}f}{unit} [{lo:.{digits}f}..{hi:.{digits}f}]"


def table(title, header, rows):
    widths = [max(len(str(r[i])) for r in [header] + rows) for i in range(len(header))]
    line = lambda r: "  ".join(str(c).ljust(w) for c, w in zip(r, widths)).rstrip()
    print(f"\n{title}")
    print(line(header))
    print(line(["-" * w for w in widths]))
    for r in rows:
        print(line(r))
    sys.stdout.flush()


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def cargo_toml(name, deps="", extra=""):
    return (f'[package]\nname = "{name}"\nversion = "0.0.0"\nedition = "2021"\npublish = false\n'
            f"{extra}\n[dependencies]\n{deps}\n[workspace]\n")


def faultline_dep():
    return f'faultline = {{ path = "{os.path.join(REPO, "faultline")}" }}\n'


# ---- 1. clean build --------------------------------------------------------------------------

CLEAN_ERROR_ATTRS = """#[derive(Debug, {derive})]
{attr}pub struct ConfigError {{
    pub path: String,
    pub line: u32,
}}
"""

CLEAN_MAIN = """fn main() {
    let error = ConfigError { path: "app.toml".into(), line: 3 };
    println!("{error}");
}
"""

HAND_IMPLS = """impl ::core::fmt::Display for ConfigError {
    fn fmt(&self, f: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {
        write!(f, "cannot read {:?} at line {}", self.path, self.line)
    }
}
impl ::std::error::Error for ConfigError {}
"""

# The syn-stack derive: parses the item with syn, emits a fixed Display and an empty Error impl.
SYN_DERIVE = """use proc_macro::TokenStream;
use quote::quote;
use syn::{parse_macro_input, DeriveInput};

#[proc_macro_derive(Error, attributes(error))]
pub fn derive_error(input: TokenStream) -> TokenStream {
    let input = parse_macro_input!(input as DeriveInput);
    let name = &input.ident;
    let (impl_generics, ty_generics, where_clause) = input.generics.split_for_impl();
    quote! {
        impl #impl_generics ::core::fmt::Display for #name #ty_generics #where_clause {
            fn fmt(&self, f: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {
                f.write_str("configuration error")
            }
        }
        impl #impl_generics ::std::error::Error for #name #ty_generics #where_clause {}
    }
    .into()
}
"""


DEBIAN_SOURCE = ('[source.crates-io]\nreplace-with = "debian"\n\n'
                 f'[source.debian]\ndirectory = "{DEBIAN_REGISTRY}"\n\n[net]\noffline = true\n')

# Other error derives, built (never read) as timing peers when Debian ships them installed:
# name, Debian package, dependency line, derive list, attributes of ConfigError.
PEERS = [
    ("snafu", "librust-snafu-dev", 'snafu = "0.7"\n', "Clone, snafu::Snafu",
     '#[snafu(display("cannot read {path:?} at line {line}"))]\n'),
    ("derive_more", "librust-derive-more-dev", 'derive_more = "0.99"\n',
     "Clone, derive_more::Display, derive_more::Error",
     '#[display(fmt = "cannot read {:?} at line {}", path, line)]\n'),
]


def make_clean_projects(root):
    projects = {}
    # The floor: the same binary, the impls written by hand.
    p = os.path.join(root, "floor")
    write(os.path.join(p, "Cargo.toml"), cargo_toml("floor"))
    write(os.path.join(p, "src/main.rs"),
          CLEAN_ERROR_ATTRS.format(derive="Clone", attr="") + HAND_IMPLS + CLEAN_MAIN)
    projects["handwritten"] = p

    p = os.path.join(root, "faultline")
    write(os.path.join(p, "Cargo.toml"), cargo_toml("with_faultline", faultline_dep()))
    write(os.path.join(p, "src/main.rs"), "use faultline::Error;\n\n" + CLEAN_ERROR_ATTRS.format(
        derive="Clone, Error", attr='#[error("cannot read {path:?} at line {line}")]\n')
        + CLEAN_MAIN)
    projects["faultline"] = p

    p = os.path.join(root, "syn")
    write(os.path.join(p, "Cargo.toml"),
          cargo_toml("with_syn", 'trivial_derive = { path = "trivial_derive" }\n'))
    write(os.path.join(p, "src/main.rs"), "use trivial_derive::Error;\n\n" + CLEAN_ERROR_ATTRS.format(
        derive="Clone, Error", attr='#[error("cannot read {path:?} at line {line}")]\n')
        + CLEAN_MAIN)
    # syn's default features (derive, parsing, printing, clone-impls, proc-macro).
    write(os.path.join(p, "trivial_derive/Cargo.toml"),
          '[package]\nname = "trivial_derive"\nversion = "0.0.0"\nedition = "2021"\n'
          'publish = false\n\n[lib]\nproc-macro = true\n\n[dependencies]\n'
          'proc-macro2 = "1"\nquote = "1"\nsyn = "1"\n')
    write(os.path.join(p, "trivial_derive/src/lib.rs"), SYN_DERIVE)
    # Debian's crate sources, for this generated project only.
    write(os.path.join(p, ".cargo/config.toml"), DEBIAN_SOURCE)
    projects["syn"] = p
    for name, package, dep, derive, attr in PEERS:
        if not debian_installed(package):
            print(f"note: {package} is not installed, {name} is not measured")
            continue
        p = os.path.join(root, name)
        write(os.path.join(p, "Cargo.toml"), cargo_toml(f"with_{name}", dep))
        write(os.path.join(p, "src/main.rs"), CLEAN_ERROR_ATTRS.format(derive=derive, attr=attr)
              + CLEAN_MAIN)
        write(os.path.join(p, ".cargo/config.toml"), DEBIAN_SOURCE)
        projects[name] = p
    return projects


def debian_installed(package):
    return subprocess.run(["dpkg", "-s", package], capture_output=True).returncode == 0


def clean_build(project, jobs):
    target = os.path.join(project, "target")
    shutil.rmtree(target, ignore_errors=True)
    cmd = ["cargo", "build", "--offline", "--quiet"]
    if jobs:
        cmd += ["-j", str(jobs)]
    return timed(cmd, project)


def bench_clean(root, runs):
    projects = make_clean_projects(os.path.join(root, "clean"))
    for project in projects.values():
        clean_build(project, None)  # resolves the lock file and warms the file cache
    names = list(projects)
    for jobs in [2, None]:
        samples = {n: [] for n in names}
        for i in range(runs):
            # Rotating the order spreads any drift of the machine's load over all three.
            order = names[i % len(names):] + names[:i % len(names)]
            for n in order:
                samples[n].append(clean_build(projects[n], jobs))
        jobs_name = f"-j {jobs}" if jobs else f"-j {os.cpu_count()} (default)"
        rows = []
        for n in names:
            rows.append([n, fmt3([s.wall for s in samples[n]]),
                         fmt3([s.cpu for s in samples[n]]),
                         fmt3([s.wall - h.wall for s, h in zip(samples[n], samples["handwritten"])])])
        table(f"1. clean build of a one-error binary, cargo build {jobs_name}, {runs} runs "
              "(median [min..max])", ["binary", "wall", "user+sys", "wall over floor"], rows)
        ratio = lambda a, b, key: fmt3(
            [getattr(x, key) / getattr(y, key) for x, y in zip(samples[a], samples[b])], "x")
        pairs = [("faultline", "syn"), ("faultline", "handwritten"), ("syn", "handwritten")]
        pairs += [("faultline", n) for n in names if n not in ("faultline", "syn", "handwritten")]
        rows = [[f"{a} / {b}", ratio(a, b, "wall"), ratio(a, b, "cpu")] for a, b in pairs]
        table(f"   ratios, round by round ({jobs_name}); target faultline / syn <= 0.40x at -j 2",
              ["pair", "wall", "user+sys"], rows)
    for n in ["faultline", "syn"]:
        critical_path(projects[n], n)


def timing_units(html):
    """The units of a `cargo build --timings` report (its embedded UNIT_DATA)."""
    match = re.search(r"const UNIT_DATA = (\[.*?\n\]);", html, re.S)
    if not match:
        sys.exit("bench: no unit data in the cargo --timings report")
    return json.loads(match.group(1))


def critical_units(units):
    """The indices of the chain that ends last: each unit back to the one whose end let it start."""
    unblocked_by = {}
    for u in units:
        for i in u["unblocked_units"] + u["unblocked_rmeta_units"]:
            unblocked_by[i] = u["i"]
    last = max(units, key=lambda u: u["start"] + u["duration"])
    path = [last["i"]]
    while path[-1] in unblocked_by:
        path.append(unblocked_by[path[-1]])
    return set(path)


def critical_path(project, name):
    shutil.rmtree(os.path.join(project, "target"), ignore_errors=True)
    timed(["cargo", "build", "--offline", "--quiet", "-j", "2", "--timings"], project)
    with open(os.path.join(project, "target/cargo-timings/cargo-timing.html")) as f:
        units = timing_units(f.read())
    on_path = critical_units(units)
    total = max(u["start"] + u["duration"] for u in units)
    rows = [[f'{u["name"]}{u["target"]}', f'{u["start"]:.2f}', f'{u["duration"]:.2f}',
             "yes" if u["i"] in on_path else ""]
            for u in sorted(units, key=lambda u: (u["start"], u["i"]))]
    table(f"   critical path of the clean build ({name}), cargo build -j 2 --timings, one run: "
          f"{total:.2f} s", ["unit", "starts s", "takes s", "critical path"], rows)


# ---- 2. per-derive cost ----------------------------------------------------------------------

# Each kind: the item with its helper attributes; the pasted crate drops the attributes and
# appends the engine's expansion of the derived crate.
KINDS = [
    ('#[derive(Debug, Error)]\n#[error("cannot open {{path:?}} at line {{line}}")]\n',
     "pub struct OpenError{i} {{\n    pub path: String,\n    pub line: u32,\n"
     "    {source}pub cause: std::io::Error,\n}}\n"),
    ('#[derive(Debug, Error)]\n#[error("invalid value {{0}}")]\n',
     "pub struct ValueError{i}(pub u32);\n"),
    ("#[derive(Debug, Error)]\n",
     "pub enum LoadError{i} {{\n"
     '    {e}"not found")]\n    NotFound,\n'
     '    {e}"permission denied")]\n    Denied,\n'
     '    {e}"timed out")]\n    TimedOut,\n'
     '    {e}"i/o failure")]\n    Io({from}std::io::Error),\n'
     '    {e}"bad code {{0}}")]\n    Code(i32),\n'
     '    {e}"at line {{0}}")]\n    Line(usize),\n'
     '    {e}"backend failed")]\n    Backend({source}Box<dyn std::error::Error + Send + Sync>),\n'
     "    {transparent}\n    Value(ValueError{i}),\n}}\n"),
]

HOLES = {"source": "#[source] ", "from": "#[from] ", "e": "#[error(",
         "transparent": "#[error(transparent)]"}

# The same three kinds as a Rust programmer writes them without a derive: the idiomatic impls,
# not the derive's fully qualified ones.
IDIOMATIC = """impl std::fmt::Display for OpenError{i} {{
    fn fmt(&self, f: &mut std::fmt::Formatter<'_>) -> std::fmt::Result {{
        write!(f, "cannot open {{:?}} at line {{}}", self.path, self.line)
    }}
}}

impl std::error::Error for OpenError{i} {{
    fn source(&self) -> Option<&(dyn std::error::Error + 'static)> {{
        Some(&self.cause)
    }}
}}

impl std::fmt::Display for ValueError{i} {{
    fn fmt(&self, f: &mut std::fmt::Formatter<'_>) -> std::fmt::Result {{
        write!(f, "invalid value {{}}", self.0)
    }}
}}

impl std::error::Error for ValueError{i} {{}}

impl std::fmt::Display for LoadError{i} {{
    fn fmt(&self, f: &mut std::fmt::Formatter<'_>) -> std::fmt::Result {{
        match self {{
            LoadError{i}::NotFound => f.write_str("not found"),
            LoadError{i}::Denied => f.write_str("permission denied"),
            LoadError{i}::TimedOut => f.write_str("timed out"),
            LoadError{i}::Io(_) => f.write_str("i/o failure"),
            LoadError{i}::Code(code) => write!(f, "bad code {{}}", code),
            LoadError{i}::Line(line) => write!(f, "at line {{}}", line),
            LoadError{i}::Backend(_) => f.write_str("backend failed"),
            LoadError{i}::Value(value) => std::fmt::Display::fmt(value, f),
        }}
    }}
}}

impl std::error::Error for LoadError{i} {{
    fn source(&self) -> Option<&(dyn std::error::Error + 'static)> {{
        match self {{
            LoadError{i}::Io(error) => Some(error),
            LoadError{i}::Backend(error) => Some(&**error),
            LoadError{i}::Value(value) => std::error::Error::source(value),
            _ => None,
        }}
    }}
}}

impl From<std::io::Error> for LoadError{i} {{
    fn from(error: std::io::Error) -> Self {{
        LoadError{i}::Io(error)
    }}
}}
"""


def crate_source(types, derived):
    out = ["#![allow(dead_code)]\n", "use faultline::Error;\n"]
    for i in range(types // len(KINDS)):
        for attrs, body in KINDS:
            out.append(attrs.format(i=i) + body.format(i=i, **HOLES))
    text = "".join(out)
    if derived:
        return text
    # The same items with no derive and no helper attributes.
    lines = [line for line in text.splitlines(keepends=True)
             if not line.lstrip().startswith("#[error(") and line != "use faultline::Error;\n"]
    return ("".join(lines).replace("#[derive(Debug, Error)]", "#[derive(Debug)]")
            .replace("#[source] ", "").replace("#[from] ", ""))


def idiomatic_source(types):
    return crate_source(types, False) + "".join(
        IDIOMATIC.format(i=i) for i in range(types // len(KINDS)))


def expand_file(expand_tool, path):
    """The engine's expansion of every item of a file, with its `// derive(Error) for NAME`
    headers."""
    return run([expand_tool, path], REPO)


def without_comments(text):
    return "\n".join(line for line in text.splitlines() if not line.startswith("//")) + "\n"


# The floors any derive pays, declared with faultline's helper attributes so that they take the
# same source. `noop` returns nothing, beside the pasted expansion; `replay` does no work but
# returns exactly faultline's expansion of the item, looked up by the item's name in a table of
# the engine's output built once per compiler process, through `TokenStream::from_str`.
NOOP_DERIVE = """extern crate proc_macro;
use proc_macro::TokenStream;

#[proc_macro_derive(Error, attributes(backtrace, error, from, source, location))]
pub fn derive_error(_input: TokenStream) -> TokenStream {
    TokenStream::new()
}
"""
REPLAY_DERIVE = """extern crate proc_macro;
use proc_macro::{TokenStream, TokenTree};
use std::collections::HashMap;
use std::sync::OnceLock;

static EXPANSIONS: &str = include_str!("expansions.rs");

fn expansions() -> &'static HashMap<&'static str, &'static str> {
    static TABLE: OnceLock<HashMap<&'static str, &'static str>> = OnceLock::new();
    TABLE.get_or_init(|| {
        let mut table = HashMap::new();
        for chunk in EXPANSIONS.split("\\n// derive(Error) for ").skip(1) {
            let (name, expansion) = chunk.split_once('\\n').unwrap();
            table.insert(name, expansion);
        }
        table
    })
}

#[proc_macro_derive(Error, attributes(backtrace, error, from, source, location))]
pub fn derive_error(input: TokenStream) -> TokenStream {
    let mut after_keyword = false;
    for tree in input {
        if let TokenTree::Ident(ident) = tree {
            let word = ident.to_string();
            if after_keyword {
                return expansions()[word.as_str()].parse().unwrap();
            }
            after_keyword = word == "struct" || word == "enum";
        }
    }
    TokenStream::new()
}
"""

# Flavours of the derive table, in the order of its rows.
FLAVOURS = ["handwritten", "pasted", "noop derive", "replay derive", "faultline"]


def proc_macro_crate(d, name, source, files=()):
    write(os.path.join(d, "Cargo.toml"),
          f'[package]\nname = "{name}"\nversion = "0.0.0"\nedition = "2021"\n'
          "publish = false\n\n[lib]\nproc-macro = true\n")
    write(os.path.join(d, "src/lib.rs"), source)
    for file, text in files:
        write(os.path.join(d, "src", file), text)


def make_derive_projects(root, types, expand_tool):
    projects = {}
    base = os.path.join(root, f"derive-{types}")
    derived = crate_source(types, True)

    p = os.path.join(base, "faultline")
    write(os.path.join(p, "Cargo.toml"), cargo_toml("errors_derived", faultline_dep()))
    write(os.path.join(p, "src/lib.rs"), derived)
    expansion = expand_file(expand_tool, os.path.join(p, "src/lib.rs"))

    h = os.path.join(base, "handwritten")
    write(os.path.join(h, "Cargo.toml"), cargo_toml("errors_handwritten"))
    write(os.path.join(h, "src/lib.rs"), idiomatic_source(types))
    projects["handwritten"] = h

    pasted = crate_source(types, False) + without_comments(expansion)
    h = os.path.join(base, "pasted")
    write(os.path.join(h, "Cargo.toml"), cargo_toml("errors_pasted", faultline_dep()))
    write(os.path.join(h, "src/lib.rs"), pasted)
    projects["pasted"] = h

    for name, source, files, lib in [
            ("noop", NOOP_DERIVE, [], derived + without_comments(expansion)),
            ("replay", REPLAY_DERIVE, [("expansions.rs", "\n" + expansion)], derived)]:
        d = os.path.join(base, f"{name}_derive")
        proc_macro_crate(d, f"{name}_derive", source, files)
        f = os.path.join(base, name)
        write(os.path.join(f, "Cargo.toml"), cargo_toml(
            f"errors_{name}", faultline_dep() + f'{name}_derive = {{ path = "{d}" }}\n'))
        write(os.path.join(f, "src/lib.rs"),
              lib.replace("use faultline::Error;", f"use {name}_derive::Error;"))
        projects[f"{name} derive"] = f
    projects["faultline"] = p
    return projects


# Incremental: cargo's dev default for the user's own crate, what users get. Not incremental:
# as a registry dependency builds; kept beside it, as the figures of earlier releases were.
MODES = {"incremental": "1", "not incremental": "0"}


def rebuild(project, command, mode, jobs=2):
    lib = os.path.join(project, "src/lib.rs")
    os.utime(lib)
    # One target dir per mode for every generated crate of a size: faultline and its engine are
    # built once, and neither mode's artefacts invalidate the other's.
    target = os.path.join(os.path.dirname(project), "target-" + MODES[mode])
    env = dict(ENV, CARGO_INCREMENTAL=MODES[mode])
    return timed(["cargo", command, "--offline", "--quiet", "-j", str(jobs)], project, target,
                 env)


def derive_rounds(projects, commands, mode, runs):
    samples = {(n, c): [] for n in projects for c in commands}
    for c in commands:
        for n, p in projects.items():
            rebuild(p, c, mode)  # dependencies built, caches warm
    for i in range(runs):
        for c in commands:
            names = list(projects) if i % 2 == 0 else list(reversed(projects))
            for n in names:
                samples[(n, c)].append(rebuild(projects[n], c, mode))
    return samples


def derive_table(types, mode, runs, samples):
    ratio = lambda n, c, ref: fmt3(
        [a.wall / b.wall for a, b in zip(samples[(n, c)], samples[(ref, c)])], "x")
    rows = []
    for n in FLAVOURS:
        rows.append([n, fmt3([x.wall for x in samples[(n, "build")]]),
                     ratio(n, "build", "pasted"), ratio(n, "build", "handwritten"),
                     fmt3([x.wall for x in samples[(n, "check")]]),
                     ratio(n, "check", "pasted"),
                     fmt3([x.rss for x in samples[(n, "build")]], " MiB", 0)])
    table(f"2. rebuild of {types} error types after touching lib.rs, {mode}, -j 2, {runs} runs "
          "(median [min..max], ratios round by round); target faultline <= 1.12x pasted, build "
          "and check", ["flavour", "build", "build x pasted", "build x hand", "check",
                        "check x pasted", "peak RSS (build)"], rows)
    med = lambda n, c: statistics.median(x.wall for x in samples[(n, c)])
    for c in ["build", "check"]:
        over = (med("faultline", c) - med("pasted", c)) / types * 1e6
        floor = (med("replay derive", c) - med("pasted", c)) / types * 1e6
        print(f"   cargo {c}: faultline {over:+.0f} us per type over pasted, the replay floor "
              f"{floor:+.0f} us")


def phase_project(root, name, source):
    """A crate deriving through the bridge built with its `phase-times` feature."""
    p = os.path.join(root, "phases", name)
    bridge = os.path.join(REPO, "faultline-bridge")
    # Resolver 1 unifies the features of the proc macro's dependencies with the crate's own,
    # so that this dependency turns the feature on in the bridge the derive links.
    toml = cargo_toml(f"errors_{name}", faultline_dep()
                      + f'faultline-bridge = {{ path = "{bridge}", features = ["phase-times"] }}\n')
    write(os.path.join(p, "Cargo.toml"), toml.replace("[workspace]\n",
                                                      '[workspace]\nresolver = "1"\n'))
    write(os.path.join(p, "src/lib.rs"), source)
    return p


def phase_laps(project, command, runs):
    """The phases of every derive in `runs` rebuilds: {phase: [us per derive]}."""
    env = dict(ENV, CARGO_TARGET_DIR=os.path.join(os.path.dirname(project), "target"))
    cmd = ["cargo", command, "--offline", "--quiet", "-j", "2"]
    subprocess.run(cmd, cwd=project, env=env, capture_output=True)
    laps = {"encode": [], "engine": [], "decode": []}
    for _ in range(runs):
        os.utime(os.path.join(project, "src/lib.rs"))
        out = subprocess.run(cmd, cwd=project, env=env, capture_output=True, text=True)
        if out.returncode != 0:
            sys.stderr.write(out.stdout + out.stderr)
            sys.exit("bench: the phase-times build failed")
        for line in out.stderr.splitlines():
            if line.startswith("faultline-phases "):
                fields = dict(f.split("=") for f in line.split()[1:])
                for phase in laps:
                    laps[phase].append(int(fields[f"{phase}_ns"]) / 1e3)
    if not laps["encode"]:
        sys.exit("bench: the phase-times build printed no phases")
    return laps


def big_enum_source(variants):
    """engine_bench's BM_EnumVariants item."""
    arms = []
    for i in range(variants):
        arms.append([f'    #[error("plain message {i}")] V{i},',
                     f'    #[error("code {{0}} in {i}")] V{i}(i32),',
                     f'    #[error("named {{name:?}} at {{line}}")] V{i} {{ name: String, line: u32 }},',
                     f'    #[error("wrapped")] V{i}(#[source] Box<dyn std::error::Error>),'][i % 4])
    return ("use faultline::Error;\n#[derive(Debug, Error)]\npub enum Big {\n"
            + "\n".join(arms) + "\n}\n")


def phase_times(root, types, runs):
    """Where a derive's time goes, with the crates as users get them (the bridge at opt-level 0,
    the engine at build.rs's flags): each phase of the derives of one rebuild of the crate of
    `types` types, and of `runs` checks of one enum of 10,000 variants."""
    laps = phase_laps(phase_project(root, f"mix{types}", crate_source(types, True)), "build", 1)
    us = lambda v: f"{v:.1f} us"
    rows = [[phase, us(statistics.mean(v)), fmt3(v, " us", 1), f"{sum(v) / 1e3:.0f} ms"]
            for phase, v in laps.items()]
    total = [sum(v) for v in zip(*laps.values())]
    rows.append(["total", us(statistics.mean(total)), fmt3(total, " us", 1),
                 f"{sum(total) / 1e3:.0f} ms"])
    table(f"   phases of each derive inside the bridge (feature phase-times), the {len(total)} "
          "derives of one cargo build, as users get the crates; target engine <= 60 us mean",
          ["phase", "mean", "median [min..max]", "sum"], rows)
    laps = phase_laps(phase_project(root, "enum10000", big_enum_source(10000)), "check", runs)
    rows = [[phase, fmt3([t / 1e3 for t in v], " ms", 1)] for phase, v in laps.items()]
    table(f"   the same for one enum of 10,000 variants, {runs} cargo checks; target engine "
          "<= 20 ms", ["phase", "median [min..max]"], rows)


def bench_derive(root, runs, sizes, expand_tool, modes, big_runs):
    for types in sizes:
        projects = make_derive_projects(root, types, expand_tool)
        n = runs if types <= 3000 else big_runs
        for mode in modes:
            samples = derive_rounds(projects, ["build", "check"], mode, n)
            derive_table(types, mode, n, samples)
        if types == (3000 if 3000 in sizes else sizes[-1]):
            phase_times(root, types, runs)


# ---- 3. engine throughput --------------------------------------------------------------------


def build_engine_tools(root):
    build = os.path.join(root, "engine-release")
    run(["cmake", "-S", os.path.join(REPO, "faultline-derive/engine"), "-B", build, "-G", "Ninja",
         "-DCMAKE_BUILD_TYPE=Release", "-DFAULTLINE_TESTS=OFF", "-DFAULTLINE_BENCH=ON"], REPO)
    run(["cmake", "--build", build, "--target", "faultline-expand", "engine_bench"], REPO)
    return build


# The items of engine_bench's BM_SmallItem, by its argument.
SMALL_ITEM_NAMES = ["struct with source", "enum, three variants", "struct, one field"]


def bench_engine(build, runs, quick):
    out = os.path.join(build, "engine_bench.json")
    cmd = [os.path.join(build, "engine_bench"), f"--benchmark_out={out}",
           "--benchmark_out_format=json", f"--benchmark_repetitions={runs}",
           "--benchmark_report_aggregates_only=false"]
    if quick:
        cmd.append("--benchmark_filter=/1000$|/10000$|/100$")
    run(cmd, REPO)
    with open(out) as f:
        data = json.load(f)
    to_ms = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
    per_run = {}
    for b in data["benchmarks"]:
        if b.get("run_type") == "iteration":
            per_run.setdefault(b["run_name"], []).append(
                b["real_time"] * to_ms[b.get("time_unit", "ms")])
    rows = []
    for name, times in per_run.items():
        # A benchmark with a fixed iteration count names it last.
        family, n = name.split("/iterations:")[0].rsplit("/", 1)
        med = statistics.median(times)
        if family in ("BM_SmallItem", "BM_SmallItemColdCache"):
            # One small item per derive: the argument picks the item, not a size.
            cold = " (cold cache)" if family.endswith("ColdCache") else ""
            rows.append([f"SmallItem{cold}: {SMALL_ITEM_NAMES[int(n)]}", "1 derive",
                         fmt3([t * 1e3 for t in times], " us", 1), f"{med * 1e3:.1f} us"])
            continue
        rows.append([family.replace("BM_", ""), n, fmt3(times, " ms", 3),
                     f"{med / int(n) * 1e6:.0f} ns"])
    table(f"3. engine alone (Release, C entry: decode, expand, encode), {runs} repetitions "
          "(median [min..max]); target EnumVariants/10000 <= 20 ms",
          ["input", "size", "time", "per unit"], rows)
    bigo = [b for b in data["benchmarks"] if b.get("aggregate_name") in ("BigO", "RMS")]
    if bigo:
        rows = [[b["run_name"].replace("BM_", ""), b["aggregate_name"],
                 f'{b.get("cpu_coefficient", b.get("rms", 0)):.4g}'] for b in bigo]
        table("   fitted complexity (Google Benchmark O(N) fit: BigO is its coefficient in ns per "
              "unit, RMS its relative error; a small RMS means linear)",
              ["input", "fit", "value"], rows)


# ---- main ------------------------------------------------------------------------------------


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("sections", nargs="*", metavar="SECTION",
                        help="clean, derive, engine (default: all three)")
    parser.add_argument("--runs", type=int, default=5, help="rounds per measurement (5)")
    parser.add_argument("--quick", action="store_true",
                        help="a smoke run: 1 round, small sizes, short engine benchmark")
    parser.add_argument("--dir", default=os.path.join(REPO, "build/bench"),
                        help="where the generated projects are built (build/bench)")
    parser.add_argument("--cxx", metavar="COMPILER",
                        help="the C++ compiler faultline-derive's build uses (set as CXX; by "
                             "default the one its build script picks: clang++, else c++, g++)")
    parser.add_argument("--sizes", type=lambda v: [int(x) for x in v.split(",")],
                        help="the derive section's crate sizes in types, comma-separated "
                             "(600,3000,15000)")
    parser.add_argument("--big-runs", type=int, default=3,
                        help="rounds of the derive section above 3,000 types (3)")
    args = parser.parse_args()
    all_sections = ["clean", "derive", "engine"]
    args.sections = args.sections or all_sections
    for section in args.sections:
        if section not in all_sections:
            parser.error(f"unknown section {section!r}: choose from {', '.join(all_sections)}")

    root = os.path.abspath(args.dir)
    os.makedirs(root, exist_ok=True)
    runs = 1 if args.quick else args.runs
    if args.cxx:
        ENV["CXX"] = args.cxx
    cxx = args.cxx or next((c for c in ["clang++", "c++", "g++"] if shutil.which(c)), "c++")
    print(f"machine: {os.cpu_count()} cores; "
          + run(["rustc", "--version"], REPO).strip() + "; engine compiler: "
          + run([cxx, "--version"], REPO).splitlines()[0])
    sys.stdout.flush()

    tools = build_engine_tools(root)
    if "clean" in args.sections:
        bench_clean(root, runs)
    if "derive" in args.sections:
        expand_tool = os.path.join(tools, "faultline-expand")
        sizes = args.sizes or ([300] if args.quick else [600, 3000, 15000])
        modes = ["incremental"] if args.quick else list(MODES)
        bench_derive(root, runs, sizes, expand_tool, modes, min(runs, args.big_runs))
    if "engine" in args.sections:
        bench_engine(tools, runs, args.quick)


if __name__ == "__main__":
    main()
