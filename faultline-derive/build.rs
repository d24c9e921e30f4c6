//! Compiles the C++20 engine with the system C++ compiler into a static archive, and links it and
//! the C++ runtime into the proc-macro. Only std: no build helpers.
//!
//! Cargo compiles this script, unoptimised, before anything else in a clean build, so it is kept
//! small and plain: loops and matches rather than closures, iterator adapters, `format!` and
//! generic helpers, few temporaries, one place that runs a tool. The engine's partition into
//! units is fixed in `engine/units/`, not computed here; one small unit, the per-token path, is
//! compiled optimised at every opt-level.
//!
//! Sections: environment, tool, compile, archive, link.
//!
//! The faultline-expand package builds the engine with `src/cli/` by including this file as a
//! module and calling `build` with its own units.

use std::env;
use std::fs::{self, File};
use std::path::{Path, PathBuf};
use std::process::{self, Command, Stdio};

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
/// the output; the quote templates' scanner and the containers' growth. Every derive runs them
/// hundreds of times. Two small units, each compiling beside the two others in no more time than
/// the longer of those takes (as one, the optimised unit became the longest with clang).
const HOT_UNITS: [&str; 2] = ["derive_hot0.cpp", "derive_hot1.cpp"];

fn main() {
    let engine = Path::new(&cargo_var("CARGO_MANIFEST_DIR")).join("engine");
    let units = engine.join("units");
    emit("cargo:rerun-if-changed=", "build.rs");
    emit_path("cargo:rerun-if-changed=", &units);
    build(
        &engine,
        &[units.join(UNITS[0]), units.join(UNITS[1])],
        &[units.join(HOT_UNITS[0]), units.join(HOT_UNITS[1])],
    );
}

/// Compiles the unity files `units` of the engine in `engine`, and `hot` optimised at any
/// opt-level, into one archive and tells cargo to link it; stops the build with a one-line
/// message on any failure.
pub fn build(engine: &Path, units: &[PathBuf], hot: &[PathBuf]) {
    let env = Env::read();
    let includes = [engine.join("src"), engine.join("include")];
    // A directory reruns the script when any file below it changes, is added or is removed.
    emit_path("cargo:rerun-if-changed=", &includes[0]);
    emit_path("cargo:rerun-if-changed=", &includes[1]);
    let flags = match target_var(&env, "CXXFLAGS") {
        Some((_, flags)) => flags,
        None => Vec::new(),
    };

    // The compiler the user set, else the first two defaults found: if the first fails (a
    // clang++ that finds no C++ headers for the GCC it picked), the second gets its chance.
    let mut tools = Vec::new();
    match target_var(&env, "CXX") {
        Some((key, words)) if !words.is_empty() => tools.push(named_tool(&key, words)),
        _ => default_tools(&env, &mut tools),
    }
    let mut objects = Vec::new();
    let mut at = 0;
    loop {
        let failures = compile(
            &env,
            &tools[at],
            &includes,
            &flags,
            units,
            hot,
            &mut objects,
        );
        if failures.is_empty() {
            break;
        }
        let program = tools[at].program.to_string_lossy().into_owned();
        at += 1;
        if at == tools.len() {
            // The last compiler's errors: the ones to act on.
            eprint!("{failures}");
            fail(&cat(&[
                "faultline-derive: compiling the C++20 engine with `",
                &program,
                "` failed: it needs g++ 10+ or clang++ 12+ (set CXX to choose the compiler)",
            ]));
        }
        let warning = cat(&[
            "faultline-derive: `",
            &program,
            "` cannot compile the engine (set CXX to choose the compiler); trying `",
            &tools[at].program.to_string_lossy(),
            "`",
        ]);
        emit("cargo:warning=", &warning);
    }

    make_archive(&env, tools[at].msvc_style, &objects);
    link(&env);
}

// ---- environment ----------------------------------------------------------------------------

fn emit(key: &str, value: &str) {
    println!("{key}{value}");
}

fn emit_path(key: &str, path: &Path) {
    emit(key, &path.to_string_lossy());
}

/// The parts, joined (instead of `format!`, whose machinery every call site adds to).
fn cat(parts: &[&str]) -> String {
    let mut out = String::new();
    for part in parts {
        out.push_str(part);
    }
    out
}

fn os_var(name: &str) -> String {
    match env::var_os(name) {
        Some(value) => value.to_string_lossy().into_owned(),
        None => String::new(),
    }
}

/// Reads a variable cargo sets for every build script: cargo tracks it itself.
fn cargo_var(name: &str) -> String {
    if env::var_os(name).is_none() {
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
    for key in keys {
        emit("cargo:rerun-if-env-changed=", &key);
        if env::var_os(&key).is_some() {
            // Split at ASCII whitespace, by hand (no iterator types to compile).
            let value = os_var(&key);
            let mut words = Vec::new();
            let mut start = 0;
            let bytes = value.as_bytes();
            for at in 0..=bytes.len() {
                if at == bytes.len() || bytes[at].is_ascii_whitespace() {
                    if at > start {
                        words.push(value[start..at].to_string());
                    }
                    start = at + 1;
                }
            }
            return Some((key, words));
        }
    }
    None
}

struct Env {
    out_dir: PathBuf,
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
            out_dir: PathBuf::from(cargo_var("OUT_DIR")),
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

/// The C++ compiler: a program with leading arguments (`CXX="ccache g++"`), and whether it takes
/// cl.exe-style flags.
struct Tool {
    program: PathBuf,
    args: Vec<String>,
    msvc_style: bool,
}

fn tool(program: PathBuf, args: Vec<String>) -> Tool {
    let stem = file_stem(&program);
    Tool {
        program,
        args,
        msvc_style: stem == "cl" || stem == "clang-cl",
    }
}

/// The compiler the user named in `key`; never replaced by another.
fn named_tool(key: &str, mut args: Vec<String>) -> Tool {
    let name = args.remove(0);
    match find_program(&name) {
        Some(program) => tool(program, args),
        None => fail(&cat(&[
            NO_COMPILER,
            ": `",
            &name,
            "` (from ",
            key,
            ") does not exist; ",
            INSTALL_COMPILER,
        ])),
    }
}

/// The first two compilers found of the defaults: clang++ first, which compiles the engine
/// unoptimised in about 60% of g++'s time, then `c++` and g++.
fn default_tools(env: &Env, tools: &mut Vec<Tool>) {
    let candidates: &[&str] = if env.is_msvc {
        &["cl", "clang-cl"]
    } else {
        &["clang++", "c++", "g++"]
    };
    for name in candidates {
        if tools.len() < 2 {
            if let Some(program) = find_program(name) {
                tools.push(tool(program, Vec::new()));
            }
        }
    }
    if tools.is_empty() {
        fail(&cat(&[NO_COMPILER, ": ", INSTALL_COMPILER]));
    }
}

/// A path's file name without its extension, in lower case.
fn file_stem(path: &Path) -> String {
    match path.file_stem() {
        Some(stem) => stem.to_string_lossy().to_ascii_lowercase(),
        None => String::new(),
    }
}

/// A program named by a path, or found on PATH (with `.exe` on Windows).
fn find_program(name: &str) -> Option<PathBuf> {
    let path = Path::new(name);
    if path.components().count() > 1 || path.is_absolute() {
        return runnable(path.to_path_buf());
    }
    // PATH alone is read directly: tracking it would rebuild the engine whenever two tools run
    // cargo with different PATHs (an editor and a shell), while CXX is what selects a compiler.
    let dirs = env::var_os("PATH")?;
    for dir in env::split_paths(&dirs) {
        if let Some(program) = runnable(dir.join(name)) {
            return Some(program);
        }
    }
    None
}

/// The path if it is a file, else the same with `.exe` on Windows.
fn runnable(path: PathBuf) -> Option<PathBuf> {
    if path.is_file() {
        return Some(path);
    }
    if cfg!(windows) && path.extension().is_none() {
        let exe = path.with_extension("exe");
        if exe.is_file() {
            return Some(exe);
        }
    }
    None
}

// ---- compile --------------------------------------------------------------------------------

/// The flags of a unit; `hot` ones are optimised even when cargo's opt-level is 0.
fn compile_flags(env: &Env, msvc_style: bool, hot: bool) -> Vec<&'static str> {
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
        let mut flags = vec![
            "/nologo",
            "/std:c++20",
            "/EHs-c-",
            "/GR-",
            "/D_HAS_EXCEPTIONS=0",
            "/utf-8",
            "/MD",
            opt,
        ];
        if env.debug {
            flags.push("/Z7");
        }
        flags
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
        let mut flags = vec![
            "-std=c++20",
            "-fPIC",
            "-fvisibility=hidden",
            "-ffunction-sections",
            "-fdata-sections",
            "-fno-exceptions",
            "-fno-rtti",
            // Nothing unwinds through the engine (no exceptions, no callbacks into Rust), so it
            // needs no unwind tables: 2% fewer instructions to compile, 10% smaller objects. g++
            // and clang (Apple's too) have always taken it.
            "-fno-asynchronous-unwind-tables",
            opt,
        ];
        if env.debug {
            flags.push("-g");
        }
        flags
    }
}

/// Compiles every unit at once with `tool` (our flags, then the user's `extra`, which override
/// ours), each one's output going to a log beside its object, read only if it fails. Fills
/// `objects` in unit order (`units`, then `hot`), or returns what each failed run printed.
fn compile(
    env: &Env,
    tool: &Tool,
    includes: &[PathBuf; 2],
    extra: &[String],
    units: &[PathBuf],
    hot: &[PathBuf],
    objects: &mut Vec<PathBuf>,
) -> String {
    let dir = env.out_dir.join("engine");
    if let Err(e) = fs::create_dir_all(&dir) {
        fail(&cat(&[
            "faultline-derive: cannot create the engine's directory: ",
            &e.to_string(),
        ]));
    }
    let (include_flag, compile_flag, ext) = if tool.msvc_style {
        ("/I", "/c", "obj")
    } else {
        ("-I", "-c", "o")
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
        let stem = unit.file_stem().unwrap_or_default();
        let object = dir.join(stem).with_extension(ext);
        let mut command = Command::new(&tool.program);
        command
            .args(&tool.args)
            .args(compile_flags(env, tool.msvc_style, is_hot));
        for include in includes {
            command.arg(cat(&[include_flag, &include.to_string_lossy()]));
        }
        command.args(extra).arg(compile_flag).arg(unit);
        if tool.msvc_style {
            command.arg(cat(&["/Fo", &object.to_string_lossy()]));
        } else {
            command.arg("-o").arg(&object);
        }
        running.push(start(command, &object.with_extension("log")));
        objects.push(object);
    }
    let mut failures = String::new();
    for run in running {
        failures.push_str(&finish(run));
    }
    failures
}

/// A tool run: its command, its log, and the process or why it could not start.
type Run = (Command, PathBuf, Result<process::Child, String>);

/// Starts a tool, its input empty and its output going to `log`, read only if it fails.
fn start(mut command: Command, log: &Path) -> Run {
    let child = match File::create(log) {
        Ok(out) => match out.try_clone() {
            Ok(err) => match command.stdin(Stdio::null()).stdout(out).stderr(err).spawn() {
                Ok(child) => Ok(child),
                Err(e) => Err(cat(&["cannot run: ", &e.to_string()])),
            },
            Err(e) => Err(e.to_string()),
        },
        Err(e) => Err(cat(&[
            "cannot create ",
            &log.to_string_lossy(),
            ": ",
            &e.to_string(),
        ])),
    };
    (command, log.to_path_buf(), child)
}

/// Waits for a tool: nothing if it succeeded, else its command line and what it printed (a
/// screenful at most).
fn finish(run: Run) -> String {
    let (command, log, child) = run;
    let mut output = match child {
        Ok(mut child) => match child.wait() {
            Ok(status) if status.success() => return String::new(),
            Ok(status) => {
                let mut text = fs::read(&log).unwrap_or_default();
                // A screenful at most: the rest stays in the log.
                let mut lines = 0;
                for at in 0..text.len() {
                    if text[at] == b'\n' {
                        lines += 1;
                        if lines == 40 {
                            text.truncate(at + 1);
                            text.extend_from_slice(b"[more in ");
                            text.extend_from_slice(log.to_string_lossy().as_bytes());
                            text.extend_from_slice(b"]\n");
                            break;
                        }
                    }
                }
                cat(&[
                    &String::from_utf8_lossy(&text),
                    "(",
                    &status.to_string(),
                    ")",
                ])
            }
            Err(e) => e.to_string(),
        },
        Err(e) => e,
    };
    let mut line = cat(&["running: ", &command.get_program().to_string_lossy()]);
    for arg in command.get_args() {
        line.push(' ');
        line.push_str(&arg.to_string_lossy());
    }
    line.push('\n');
    output.insert_str(0, &line);
    output.push_str("\n\n");
    output
}

// ---- archive --------------------------------------------------------------------------------

fn make_archive(env: &Env, msvc_style: bool, objects: &[PathBuf]) {
    let archive = env.out_dir.join(if msvc_style {
        cat(&[ARCHIVE, ".lib"])
    } else {
        cat(&["lib", ARCHIVE, ".a"])
    });
    // `ar` adds to an existing archive; start afresh so a removed source leaves nothing behind.
    let _ = fs::remove_file(&archive);
    let mut args = match target_var(env, "AR") {
        Some((_, words)) if !words.is_empty() => words,
        _ if msvc_style => vec!["lib.exe".to_string()],
        _ => vec!["ar".to_string()],
    };
    let program = args.remove(0);
    if file_stem(Path::new(&program)) == "lib" {
        args.push("/NOLOGO".to_string());
        args.push(cat(&["/OUT:", &archive.to_string_lossy()]));
    } else {
        args.push("crs".to_string());
        args.push(archive.to_string_lossy().into_owned());
    }
    let mut command = Command::new(&program);
    command.args(&args).args(objects);
    let failure = finish(start(
        command,
        &env.out_dir.join("engine").join("archive.log"),
    ));
    if !failure.is_empty() {
        eprint!("{failure}");
        fail(&cat(&[
            "faultline-derive: archiving the engine with `",
            &program,
            "` failed: install binutils or set AR to an archiver",
        ]));
    }
}

// ---- link -----------------------------------------------------------------------------------

fn link(env: &Env) {
    emit_path("cargo:rustc-link-search=native=", &env.out_dir);
    emit("cargo:rustc-link-lib=static=", ARCHIVE);
    // The engine uses the C++ standard library: link the target's runtime, unless told otherwise
    // (an empty CXXSTDLIB links none).
    let bsd = matches!(env.target_os.as_str(), "freebsd" | "openbsd" | "netbsd");
    let runtime = match target_var(env, "CXXSTDLIB") {
        Some((_, mut words)) => words.pop().unwrap_or_default(),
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
    eprintln!("{headline}");
    process::exit(1)
}
