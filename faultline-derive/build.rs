//! Compiles the C++20 engine with the system C++ compiler into a static archive, and links it and
//! the C++ runtime into the proc-macro. Only std: no build helpers.
//!
//! Cargo compiles this script, unoptimised, before anything else in a clean build, so it is kept
//! cheap to compile. Each generic std function it calls, and the drop code of each std type it
//! owns, is compiled again into it: so paths are `String`s, every list is a `Vec<String>`, a
//! command is a program and a `&[String]`, the `Command`s are never dropped, and it uses loops
//! and matches rather than closures, iterator adapters, `format!` and generic helpers. The
//! engine's partition into units is fixed in `engine/units/`, not computed here; two small units,
//! the per-token paths, are compiled optimised at every opt-level.
//!
//! Sections: environment, tool, compile, archive, link.
//!
//! The faultline-expand package builds the engine with `src/cli/` by including this file as a
//! module and calling `build` with its own units.

use std::env;
use std::fs::{self, File};
use std::mem::ManuallyDrop;
use std::path::Path;
use std::process::{self, Child, Command, Stdio};

const ARCHIVE: &str = "faultline_engine";
const NO_COMPILER: &str = "faultline-derive: no C++20 compiler found";
const INSTALL_COMPILER: &str = "install g++ or clang++ (Debian/Ubuntu: apt-get install g++), or \
                                set CXX to a C++ compiler";

/// The engine (`src/` and `src/derive/`) as two unity files in `engine/units/`, compiled at
/// once. Each unit parses the headers again, so few units cost the least CPU (one per source
/// tripled it); a fixed partition puts the same sources together on every machine, so a name
/// clash between two files fails everywhere or nowhere.
const UNITS: [&str; 2] = ["derive0.cpp", "derive1.cpp"];
/// The per-token paths, compiled optimised even when the rest is not: token storage and writing
/// the output; the quote templates' scanner and emitter. Every derive runs them hundreds of
/// times. Two small units, each compiling beside the two others in no more time than the longer
/// of those takes (as one, the optimised unit became the longest with clang).
const HOT_UNITS: [&str; 2] = ["derive_hot0.cpp", "derive_hot1.cpp"];

fn main() {
    let engine = join(&cargo_var("CARGO_MANIFEST_DIR"), "engine");
    let units = join(&engine, "units");
    emit("cargo:rerun-if-changed=", "build.rs");
    emit("cargo:rerun-if-changed=", &units);
    build(
        &engine,
        &[join(&units, UNITS[0]), join(&units, UNITS[1])],
        &[join(&units, HOT_UNITS[0]), join(&units, HOT_UNITS[1])],
    );
}

/// Compiles the unity files `units` of the engine in `engine`, and `hot` optimised at any
/// opt-level, into one archive and tells cargo to link it; stops the build with a one-line
/// message on any failure.
pub fn build(engine: &str, units: &[String], hot: &[String]) {
    let env = Env::read();
    let includes = [join(engine, "src"), join(engine, "include")];
    // A directory reruns the script when any file below it changes, is added or is removed.
    emit("cargo:rerun-if-changed=", &includes[0]);
    emit("cargo:rerun-if-changed=", &includes[1]);
    let flags = match target_var(&env, "CXXFLAGS") {
        Some((_, flags)) => flags,
        None => Vec::new(),
    };

    // The compiler the user set (with its leading arguments: `CXX="ccache g++"`), else the first
    // two defaults found: if the first fails (a clang++ that finds no C++ headers for the GCC it
    // picked), the second gets its chance.
    let cxx = target_var(&env, "CXX");
    let mut tools = Vec::new();
    let mut leading: &[String] = &[];
    match &cxx {
        Some((key, words)) if !words.is_empty() => {
            tools.push(named_tool(key, &words[0]));
            leading = &words[1..];
        }
        _ => default_tools(&env, &mut tools),
    }
    let mut objects = Vec::new();
    let mut at = 0;
    loop {
        let failures = compile(
            &env,
            &tools[at],
            leading,
            &includes,
            &flags,
            units,
            hot,
            &mut objects,
        );
        if failures.is_empty() {
            break;
        }
        at += 1;
        if at == tools.len() {
            // The last compiler's errors: the ones to act on.
            print_error(&failures);
            fail(&cat(&[
                "faultline-derive: compiling the C++20 engine with `",
                &tools[at - 1],
                "` failed: it needs g++ 10+ or clang++ 12+ (set CXX to choose the compiler)",
            ]));
        }
        let warning = cat(&[
            "faultline-derive: `",
            &tools[at - 1],
            "` cannot compile the engine (set CXX to choose the compiler); trying `",
            &tools[at],
            "`",
        ]);
        emit("cargo:warning=", &warning);
    }

    make_archive(&env, is_msvc_style(&tools[at]), &objects);
    link(&env);
}

// ---- environment ----------------------------------------------------------------------------

/// Tells cargo something. (`println!` with two `&str`s costs less to compile than writing the
/// bytes with `io::Write`.)
fn emit(key: &str, value: &str) {
    println!("{key}{value}");
}

/// Passes on a tool's output: cargo shows the script's stderr when the build fails.
fn print_error(text: &str) {
    eprint!("{text}");
}

/// The parts, joined (instead of `format!`, whose machinery every call site adds to).
fn cat(parts: &[&str]) -> String {
    let mut out = String::new();
    for part in parts {
        out.push_str(part);
    }
    out
}

/// `name` in the directory `dir`.
fn join(dir: &str, name: &str) -> String {
    Path::new(dir).join(name).to_string_lossy().into_owned()
}

/// A path's file name without its extension.
fn file_stem(path: &str) -> String {
    match Path::new(path).file_stem() {
        Some(stem) => stem.to_string_lossy().into_owned(),
        None => String::new(),
    }
}

fn is_set(name: &str) -> bool {
    env::var_os(name).is_some()
}

/// A variable's value, empty if it is not set.
fn os_var(name: &str) -> String {
    match env::var_os(name) {
        Some(value) => value.to_string_lossy().into_owned(),
        None => String::new(),
    }
}

/// Reads a variable cargo sets for every build script: cargo tracks it itself.
fn cargo_var(name: &str) -> String {
    if !is_set(name) {
        fail(&cat(&[
            "faultline-derive: ",
            name,
            " is not set (run by cargo)",
        ]));
    }
    os_var(name)
}

/// A setting for the target, as words: `NAME_<target>`, `NAME_<target_with_underscores>`,
/// `HOST_NAME` (a proc macro is built for the host), then `NAME`; the first one set wins, even
/// if empty. Each one read is a variable cargo reruns the script for.
fn target_var(env: &Env, name: &str) -> Option<(String, Vec<String>)> {
    // `-` as `_`, by hand: `str::replace` compiles a whole pattern searcher into this script.
    let mut underscored = String::new();
    for byte in env.target.bytes() {
        underscored.push(if byte == b'-' { '_' } else { byte as char });
    }
    let keys = [
        cat(&[name, "_", &env.target]),
        cat(&[name, "_", &underscored]),
        cat(&["HOST_", name]),
        cat(&[name]),
    ];
    for key in &keys {
        emit("cargo:rerun-if-env-changed=", key);
        if is_set(key) {
            // Split at ASCII whitespace, by hand (no iterator types to compile).
            let value = os_var(key);
            let mut words = Vec::new();
            let mut start = 0;
            let bytes = value.as_bytes();
            for at in 0..bytes.len() + 1 {
                if at == bytes.len() || bytes[at].is_ascii_whitespace() {
                    if at > start {
                        words.push(value[start..at].to_string());
                    }
                    start = at + 1;
                }
            }
            return Some((key.clone(), words));
        }
    }
    None
}

struct Env {
    out_dir: String,
    target: String,
    target_os: String,
    target_vendor: String,
    is_msvc: bool,
    opt_level: String,
    debug: bool,
}

impl Env {
    fn read() -> Env {
        let debug = cargo_var("DEBUG");
        Env {
            out_dir: cargo_var("OUT_DIR"),
            target: cargo_var("TARGET"),
            // Set by cargo for some targets or profiles only (cargo tracks them).
            target_os: os_var("CARGO_CFG_TARGET_OS"),
            target_vendor: os_var("CARGO_CFG_TARGET_VENDOR"),
            is_msvc: os_var("CARGO_CFG_TARGET_ENV") == "msvc",
            opt_level: os_var("OPT_LEVEL"),
            debug: !matches!(debug.as_str(), "" | "0" | "false" | "none"),
        }
    }
}

// ---- tool -----------------------------------------------------------------------------------

/// Whether the compiler `program` takes cl.exe-style flags.
fn is_msvc_style(program: &str) -> bool {
    let stem = file_stem(program).to_ascii_lowercase();
    stem == "cl" || stem == "clang-cl"
}

/// The compiler the user named in `key`; never replaced by another.
fn named_tool(key: &str, name: &str) -> String {
    match find_program(name) {
        Some(program) => program,
        None => fail(&cat(&[
            NO_COMPILER,
            ": `",
            name,
            "` (from ",
            key,
            ") does not exist; ",
            INSTALL_COMPILER,
        ])),
    }
}

/// The first two compilers found of the defaults: clang++ first, which compiles the engine
/// unoptimised in about 60% of g++'s time, then `c++` and g++.
fn default_tools(env: &Env, tools: &mut Vec<String>) {
    let candidates: &[&str] = if env.is_msvc {
        &["cl", "clang-cl"]
    } else {
        &["clang++", "c++", "g++"]
    };
    for name in candidates {
        if tools.len() < 2 {
            if let Some(program) = find_program(name) {
                tools.push(program);
            }
        }
    }
    if tools.is_empty() {
        fail(&cat(&[NO_COMPILER, ": ", INSTALL_COMPILER]));
    }
}

/// A program named by a path, or found on PATH (with `.exe` on Windows).
fn find_program(name: &str) -> Option<String> {
    let path = Path::new(name);
    let mut components = path.components();
    if path.is_absolute() || (components.next().is_some() && components.next().is_some()) {
        return runnable(name.to_string());
    }
    // PATH alone is read directly: tracking it would rebuild the engine whenever two tools run
    // cargo with different PATHs (an editor and a shell), while CXX is what selects a compiler.
    if let Some(dirs) = env::var_os("PATH") {
        for dir in env::split_paths(&dirs) {
            if let Some(program) = runnable(join(&dir.to_string_lossy(), name)) {
                return Some(program);
            }
        }
    }
    None
}

/// The path if it is a file, else the same with `.exe` on Windows.
fn runnable(path: String) -> Option<String> {
    if Path::new(&path).is_file() {
        return Some(path);
    }
    if cfg!(windows) && Path::new(&path).extension().is_none() {
        let exe = Path::new(&path).with_extension("exe");
        if exe.is_file() {
            return Some(exe.to_string_lossy().into_owned());
        }
    }
    None
}

// ---- compile --------------------------------------------------------------------------------

/// Adds `words` to a command's arguments (an array of them, where `vec!` or `extend` would each
/// compile more generic code into this script).
fn push_words(args: &mut Vec<String>, words: &[&str]) {
    for word in words {
        args.push(word.to_string());
    }
}

/// Adds `words` to a command's arguments.
fn push_all(args: &mut Vec<String>, words: &[String]) {
    for word in words {
        args.push(word.clone());
    }
}

/// Adds the flags of a unit; `hot` ones are optimised even when cargo's opt-level is 0.
fn push_compile_flags(args: &mut Vec<String>, env: &Env, msvc_style: bool, hot: bool) {
    let opt_level = match env.opt_level.as_str() {
        "0" | "" if hot => "2",
        level => level,
    };
    if msvc_style {
        let opt = match opt_level {
            "0" | "" => "/Od",
            "s" | "z" => "/O1",
            _ => "/O2",
        };
        push_words(
            args,
            &[
                "/nologo",
                "/std:c++20",
                "/EHs-c-",
                "/GR-",
                "/D_HAS_EXCEPTIONS=0",
                "/utf-8",
                "/MD",
                opt,
            ],
        );
        if env.debug {
            push_words(args, &["/Z7"]);
        }
    } else {
        let opt = match opt_level {
            "s" | "z" => "-Os",
            // Cargo builds proc macros at opt-level 0 by default, so this is what nearly every
            // user compiles. Unoptimised, the engine compiles in a third of -Og's time with g++
            // (a seventh of -O1's with clang), which every clean build pays; each derive then
            // runs about three times slower, tens of microseconds (bench/engine-compile.md).
            "0" | "" => "-O0",
            "1" => "-O1",
            "3" => "-O3",
            _ => "-O2",
        };
        push_words(
            args,
            &[
                "-std=c++20",
                "-fPIC",
                "-fvisibility=hidden",
                "-ffunction-sections",
                "-fdata-sections",
                "-fno-exceptions",
                "-fno-rtti",
                // Nothing unwinds through the engine (no exceptions, no callbacks into Rust), so
                // it needs no unwind tables: 2% fewer instructions to compile, 10% smaller
                // objects. g++ and clang (Apple's too) have always taken it.
                "-fno-asynchronous-unwind-tables",
                opt,
            ],
        );
        if env.debug {
            push_words(args, &["-g"]);
        }
    }
}

/// Compiles every unit at once with `tool` and its `leading` arguments (our flags, then the
/// user's `extra`, which override ours), each one's output going to a log beside its object,
/// read only if it fails. Fills `objects` in unit order (`units`, then `hot`), or returns what
/// each failed run printed.
#[allow(clippy::too_many_arguments)]
fn compile(
    env: &Env,
    tool: &str,
    leading: &[String],
    includes: &[String; 2],
    extra: &[String],
    units: &[String],
    hot: &[String],
    objects: &mut Vec<String>,
) -> String {
    let dir = join(&env.out_dir, "engine");
    if let Err(e) = fs::create_dir_all(&dir) {
        fail(&cat(&[
            "faultline-derive: cannot create the engine's directory: ",
            &e.to_string(),
        ]));
    }
    let msvc_style = is_msvc_style(tool);
    let (include_flag, compile_flag, ext) = if msvc_style {
        ("/I", "/c", ".obj")
    } else {
        ("-I", "-c", ".o")
    };
    objects.clear();
    let mut running = Vec::new();
    for at in 0..units.len() + hot.len() {
        let is_hot = at >= units.len();
        let unit = if is_hot {
            &hot[at - units.len()]
        } else {
            &units[at]
        };
        let base = join(&dir, &file_stem(unit));
        let object = cat(&[&base, ext]);
        let mut args = Vec::new();
        push_all(&mut args, leading);
        push_compile_flags(&mut args, env, msvc_style, is_hot);
        for include in includes {
            args.push(cat(&[include_flag, include]));
        }
        push_all(&mut args, extra);
        push_words(&mut args, &[compile_flag, unit]);
        if msvc_style {
            args.push(cat(&["/Fo", &object]));
        } else {
            push_words(&mut args, &["-o", &object]);
        }
        running.push(start(tool, &args, &cat(&[&base, ".log"])));
        objects.push(object);
    }
    let mut failures = String::new();
    for run in &mut running {
        failures.push_str(&finish(run));
    }
    failures
}

/// A tool run: its command line, its log, and the process or why it could not start.
struct Run {
    command: String,
    log: String,
    child: Result<Child, String>,
}

/// Starts `program` with `args`, its input empty and its output going to `log`, read only if it
/// fails.
fn start(program: &str, args: &[String], log: &str) -> Run {
    // Never dropped: the drop code of a `Command` (its environment map, its argument strings)
    // would be the largest part of this script's compile, and the script ends soon. Its copies
    // of the log are closed below.
    let mut command = ManuallyDrop::new(Command::new(program));
    // The command line, for the message if it fails.
    let mut line = program.to_string();
    for arg in args {
        command.arg(arg);
        line.push(' ');
        line.push_str(arg);
    }
    let child = match File::create(log) {
        Ok(out) => match out.try_clone() {
            Ok(err) => match command.stdin(Stdio::null()).stdout(out).stderr(err).spawn() {
                Ok(child) => Ok(child),
                Err(e) => Err(cat(&["cannot run: ", &e.to_string()])),
            },
            Err(e) => Err(e.to_string()),
        },
        Err(e) => Err(cat(&["cannot create ", log, ": ", &e.to_string()])),
    };
    command.stdout(Stdio::null()).stderr(Stdio::null());
    Run {
        command: line,
        log: log.to_string(),
        child,
    }
}

/// Waits for a tool: nothing if it succeeded, else its command line and what it printed (a
/// screenful at most).
fn finish(run: &mut Run) -> String {
    let output = match &mut run.child {
        Ok(child) => match child.wait() {
            Ok(status) if status.success() => return String::new(),
            Ok(status) => {
                let bytes = fs::read(&run.log).unwrap_or_default();
                let mut text = String::from_utf8_lossy(&bytes).into_owned();
                // A screenful at most: the rest stays in the log.
                let mut lines = 0;
                for at in 0..text.len() {
                    if text.as_bytes()[at] == b'\n' {
                        lines += 1;
                        if lines == 40 {
                            text.truncate(at + 1);
                            text.push_str(&cat(&["[more in ", &run.log, "]\n"]));
                            break;
                        }
                    }
                }
                cat(&[&text, "(", &status.to_string(), ")"])
            }
            Err(e) => e.to_string(),
        },
        Err(e) => e.clone(),
    };
    cat(&["running: ", &run.command, "\n", &output, "\n\n"])
}

// ---- archive --------------------------------------------------------------------------------

fn make_archive(env: &Env, msvc_style: bool, objects: &[String]) {
    let archive = join(
        &env.out_dir,
        &if msvc_style {
            cat(&[ARCHIVE, ".lib"])
        } else {
            cat(&["lib", ARCHIVE, ".a"])
        },
    );
    // `ar` adds to an existing archive; start afresh so a removed source leaves nothing behind.
    let _ = fs::remove_file(&archive);
    let ar = target_var(env, "AR");
    let (program, leading): (&str, &[String]) = match &ar {
        Some((_, words)) if !words.is_empty() => (&words[0], &words[1..]),
        _ if msvc_style => ("lib.exe", &[]),
        _ => ("ar", &[]),
    };
    let mut args = Vec::new();
    push_all(&mut args, leading);
    let stem = file_stem(program).to_ascii_lowercase();
    if stem == "lib" {
        push_words(&mut args, &["/NOLOGO", &cat(&["/OUT:", &archive])]);
    } else {
        push_words(&mut args, &["crs", &archive]);
    }
    push_all(&mut args, objects);
    let log = join(&join(&env.out_dir, "engine"), "archive.log");
    let failure = finish(&mut start(program, &args, &log));
    if !failure.is_empty() {
        print_error(&failure);
        fail(&cat(&[
            "faultline-derive: archiving the engine with `",
            program,
            "` failed: install binutils or set AR to an archiver",
        ]));
    }
}

// ---- link -----------------------------------------------------------------------------------

fn link(env: &Env) {
    emit("cargo:rustc-link-search=native=", &env.out_dir);
    emit("cargo:rustc-link-lib=static=", ARCHIVE);
    // The engine uses the C++ standard library: link the target's runtime, unless told otherwise
    // (an empty CXXSTDLIB links none).
    let bsd = matches!(env.target_os.as_str(), "freebsd" | "openbsd" | "netbsd");
    let runtime = match target_var(env, "CXXSTDLIB") {
        Some((_, words)) => match words.last() {
            Some(word) => word.clone(),
            None => String::new(),
        },
        None if env.is_msvc => String::new(),
        None if env.target_vendor == "apple" || bsd => "c++".to_string(),
        None if env.target_os == "android" => "c++_shared".to_string(),
        None => "stdc++".to_string(),
    };
    if !runtime.is_empty() {
        emit("cargo:rustc-link-lib=", &runtime);
    }
}

/// Stops the build with one line saying what went wrong and what to do. It goes to stderr with
/// a failing exit status, which every cargo reports as the build's failure (showing the
/// script's stderr); cargo 1.84 and newer also show the `cargo::error` line as the error.
fn fail(headline: &str) -> ! {
    emit("cargo::error=", headline);
    print_error(&cat(&[headline, "\n"]));
    process::exit(1)
}
