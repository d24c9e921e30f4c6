//! Compiles the C++20 engine (`engine/src/*.cpp`) with the system C++ compiler into a static
//! archive, and links it and the C++ runtime into the proc-macro. Only std: no build helpers.
//! Kept plain (no threads, few closures) because cargo compiles this script, unoptimised, before
//! anything else in a clean build.
//!
//! Sections: environment, tool, flags, compile, archive, link.
//!
//! The engine's sources are `src/*.cpp` and one of two sets beside them: `src/derive/`, the
//! stand-ins the derive is built with (it never lexes source text, so the lexer is left out), or
//! `src/cli/`, what the CLI and the tests use. The faultline-expand package builds the engine
//! with `src/cli/` by including this file as a module and calling `build` with its own extra
//! source.

use std::env;
use std::ffi::OsStr;
use std::fs::{self, File};
use std::path::{Path, PathBuf};
use std::process::{self, Child, Command, Stdio};

const ARCHIVE: &str = "faultline_engine";
const NO_COMPILER: &str = "faultline-derive: no C++20 compiler found";
const INSTALL_COMPILER: &str = "install g++ or clang++ (Debian/Ubuntu: apt-get install g++), or \
                                set CXX to a C++ compiler";

/// How many unity files the engine is compiled as, on every machine: the same sources always
/// share a unit, so a name clash between two files fails everywhere or nowhere. Each unit parses
/// the standard headers again: on two cores, two units took 5.5 s where three took 7.5 s.
const UNITS: usize = 2;

/// What each engine source costs to compile, so that the units balance by time rather than by
/// lines: the code it makes unoptimised (g++ 12 at -O0, each file alone), in hundreds of bytes;
/// the parser's is raised to its measured share of a unit (its templates are instantiated there
/// first). The parser alone makes a third of the engine's code from a sixth of its lines;
/// balanced by lines, one unit took 1.18 s and the other 0.86 s. A file not listed weighs by its
/// lines, at the engine's average of 64 bytes a line. Fixed figures, so the partition is the
/// same on every machine; refresh them when a file's share changes much.
const COSTS: &[(&str, usize)] = &[
    ("syntax.cpp", 1050),
    ("wire.cpp", 254),
    ("attr.cpp", 240),
    ("ast.cpp", 127),
    ("quote.cpp", 50),
    ("codegen.cpp", 166),
    ("expand_enum.cpp", 137),
    ("scan_expr.cpp", 122),
    ("fmt.cpp", 131),
    ("valid.cpp", 99),
    ("expand_struct.cpp", 92),
    ("literal.cpp", 96),
    ("token.cpp", 102),
    ("base.cpp", 76),
    ("generics.cpp", 43),
    ("fallback.cpp", 22),
    ("unraw.cpp", 37),
    ("prop.cpp", 39),
    ("printer.cpp", 32),
    ("expand.cpp", 25),
    ("abi.cpp", 24),
    ("error.cpp", 20),
    ("lib.cpp", 3),
];

fn main() {
    let manifest_dir = PathBuf::from(cargo_var("CARGO_MANIFEST_DIR"));
    build(&manifest_dir.join("engine"), "derive", &[]);
}

/// Compiles the engine in `engine` with the sources of `engine/src/<set>` and each of `extra`
/// (one unit per file) into one archive, and tells cargo to link it; stops the build with a
/// one-line message on any failure.
pub fn build(engine: &Path, set: &str, extra: &[PathBuf]) {
    let env = Env::read();
    let set_dir = engine.join("src").join(set);
    let mut sources = Vec::new();
    engine_sources(&engine.join("src"), &mut sources);
    engine_sources(&set_dir, &mut sources);
    let mut units = translation_units(&env, &sources);
    for source in extra {
        units.push(source.clone());
    }
    let tool = find_compiler(&env);
    let flags = compile_flags(&env, &tool, engine);

    // The compilers start before anything else is done; the rest overlaps with them.
    let running = start_compiles(&env, &tool, &flags, &units);
    print_rerun_lines(engine, &set_dir, &sources, extra);
    let objects = finish_compiles(running);

    let archive = make_archive(&env, &tool, &objects);
    link(&env, &archive);
}

// ---- environment ----------------------------------------------------------------------------

/// Reads a variable the user may set, telling cargo to rerun this script when it changes.
fn var(name: &str) -> Option<String> {
    println!("cargo:rerun-if-env-changed={name}");
    let value = env::var_os(name)?;
    Some(value.to_string_lossy().into_owned())
}

/// Reads a variable cargo sets for some targets or profiles, or `default` (cargo tracks it).
fn optional_var(name: &str, default: &str) -> String {
    match env::var(name) {
        Ok(value) => value,
        Err(_) => default.to_string(),
    }
}

/// Reads a variable cargo sets for every build script: cargo tracks it itself.
fn cargo_var(name: &str) -> String {
    match env::var_os(name) {
        Some(value) => value.to_string_lossy().into_owned(),
        None => fail(&format!(
            "faultline-derive: {name} is not set (run by cargo)"
        )),
    }
}

/// A setting for the target: `NAME_<target>`, `NAME_<target_with_underscores>`, `HOST_NAME`
/// (a proc macro is built for the host), then `NAME`; the first one set wins, even if empty.
fn target_var(env: &Env, name: &str) -> Option<(String, String)> {
    let keys = [
        format!("{name}_{}", env.target),
        format!("{name}_{}", underscored(&env.target)),
        format!("HOST_{name}"),
        name.to_string(),
    ];
    for key in keys {
        if let Some(value) = var(&key) {
            return Some((key, value));
        }
    }
    None
}

/// `text` with every `-` as `_` (a loop rather than `str::replace`: its pattern searcher was the
/// largest piece of generic code this script compiled).
fn underscored(text: &str) -> String {
    let mut out = String::with_capacity(text.len());
    for c in text.chars() {
        out.push(if c == '-' { '_' } else { c });
    }
    out
}

/// The words of `text`, split at whitespace (as `split_whitespace` would, without its iterator
/// types to compile).
fn words(text: &str) -> Vec<String> {
    let mut words = Vec::new();
    let mut word = String::new();
    for c in text.chars() {
        if c.is_whitespace() {
            if !word.is_empty() {
                words.push(std::mem::take(&mut word));
            }
        } else {
            word.push(c);
        }
    }
    if !word.is_empty() {
        words.push(word);
    }
    words
}

struct Env {
    out_dir: PathBuf,
    target: String,
    target_os: String,
    target_env: String,
    opt_level: String,
    debug: bool,
}

impl Env {
    fn read() -> Env {
        let debug = cargo_var("DEBUG");
        Env {
            out_dir: PathBuf::from(cargo_var("OUT_DIR")),
            target: cargo_var("TARGET"),
            target_os: optional_var("CARGO_CFG_TARGET_OS", ""),
            target_env: optional_var("CARGO_CFG_TARGET_ENV", ""),
            opt_level: optional_var("OPT_LEVEL", "0"),
            debug: !matches!(debug.as_str(), "" | "0" | "false" | "none"),
        }
    }

    fn is_msvc(&self) -> bool {
        self.target_env == "msvc"
    }

    fn engine_dir(&self) -> PathBuf {
        let dir = self.out_dir.join("engine");
        if let Err(e) = fs::create_dir_all(&dir) {
            fail(&format!(
                "faultline-derive: cannot create {}: {e}",
                dir.display()
            ));
        }
        dir
    }
}

/// Adds the engine source files in `dir` to `sources`, with their weights (COSTS, else from
/// their line counts: the same on every checkout, whatever its line endings), biggest first,
/// ties by name.
fn engine_sources(dir: &Path, sources: &mut Vec<(usize, PathBuf)>) {
    let entries = match fs::read_dir(dir) {
        Ok(entries) => entries,
        Err(e) => fail(&format!(
            "faultline-derive: cannot read {}: {e}",
            dir.display()
        )),
    };
    for entry in entries.flatten() {
        let path = entry.path();
        if path.extension() == Some(OsStr::new("cpp")) {
            let weight = source_weight(&path);
            // Inserted in order by hand: a library sort instantiates a whole sort algorithm.
            let mut at = 0;
            while at < sources.len()
                && (sources[at].0 > weight || (sources[at].0 == weight && sources[at].1 <= path))
            {
                at += 1;
            }
            sources.insert(at, (weight, path));
        }
    }
}

fn source_weight(path: &Path) -> usize {
    let name = path.file_name().unwrap_or_default();
    for (known, cost) in COSTS {
        if name == *known {
            return *cost;
        }
    }
    let mut lines = 0;
    if let Ok(text) = fs::read(path) {
        for byte in text {
            if byte == b'\n' {
                lines += 1;
            }
        }
    }
    lines * 64 / 100
}

/// The engine as UNITS unity files, each including its share of the sources, balanced by cost.
/// Compiled one by one, the twenty-odd sources would each parse the same headers and instantiate
/// the same templates again: at two jobs that tripled the engine's compile time. The sources
/// keep their internal names apart for this, and `make check` compiles them as one unit too.
fn translation_units(env: &Env, sources: &[(usize, PathBuf)]) -> Vec<PathBuf> {
    let count = UNITS.min(sources.len()).max(1);
    let mut weights = [0; UNITS];
    // The unit of each source: biggest first (the order of `sources`), each to the lightest
    // unit so far.
    let mut unit_of = Vec::with_capacity(sources.len());
    for (weight, _) in sources {
        let mut lightest = 0;
        for i in 1..count {
            if weights[i] < weights[lightest] {
                lightest = i;
            }
        }
        weights[lightest] += weight;
        unit_of.push(lightest);
    }
    let dir = env.engine_dir();
    let mut units = Vec::with_capacity(count);
    for i in 0..count {
        let mut text = String::from("// Written by build.rs: a share of the engine as one unit.\n");
        for (at, (_, source)) in sources.iter().enumerate() {
            if unit_of[at] == i {
                text.push_str("#include \"");
                text.push_str(&source.to_string_lossy());
                text.push_str("\"\n");
            }
        }
        let unit = dir.join(format!("engine_unit{i}.cpp"));
        // Rewritten only when it changes, so that its timestamp does not force a recompile.
        if fs::read_to_string(&unit).ok().as_deref() != Some(text.as_str()) {
            if let Err(e) = fs::write(&unit, &text) {
                fail(&format!(
                    "faultline-derive: cannot write {}: {e}",
                    unit.display()
                ));
            }
        }
        units.push(unit);
    }
    units
}

fn print_rerun_lines(
    engine: &Path,
    set_dir: &Path,
    sources: &[(usize, PathBuf)],
    extra: &[PathBuf],
) {
    println!("cargo:rerun-if-changed=build.rs");
    // The directories too, so that an added or removed file reruns the build.
    let src = engine.join("src");
    let include = engine.join("include");
    println!("cargo:rerun-if-changed={}", src.display());
    println!("cargo:rerun-if-changed={}", set_dir.display());
    println!("cargo:rerun-if-changed={}", include.display());
    for (_, source) in sources {
        println!("cargo:rerun-if-changed={}", source.display());
    }
    for source in extra {
        println!("cargo:rerun-if-changed={}", source.display());
    }
    let mut headers = Vec::new();
    collect_headers(&src, false, &mut headers);
    collect_headers(&include, true, &mut headers);
    for header in headers {
        println!("cargo:rerun-if-changed={}", header.display());
    }
}

fn collect_headers(dir: &Path, recurse: bool, out: &mut Vec<PathBuf>) {
    let entries = match fs::read_dir(dir) {
        Ok(entries) => entries,
        Err(_) => return,
    };
    for entry in entries.flatten() {
        let path = entry.path();
        if path.is_dir() {
            if recurse {
                collect_headers(&path, true, out);
            }
        } else if path.extension() == Some(OsStr::new("h")) {
            out.push(path);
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

impl Tool {
    fn command(&self) -> Command {
        let mut command = Command::new(&self.program);
        command.args(&self.args);
        command
    }
}

fn find_compiler(env: &Env) -> Tool {
    let (program, args) = match target_var(env, "CXX") {
        Some((key, value)) if !words(&value).is_empty() => {
            let mut args = words(&value);
            let name = args.remove(0);
            match find_program(&name) {
                Some(program) => (program, args),
                None => fail(&format!(
                    "{NO_COMPILER}: `{name}` (from {key}) does not exist; {INSTALL_COMPILER}"
                )),
            }
        }
        _ => {
            let candidates: &[&str] = if env.is_msvc() {
                &["cl", "clang-cl"]
            } else {
                &["c++", "g++", "clang++"]
            };
            let mut found = None;
            for name in candidates {
                found = find_program(name);
                if found.is_some() {
                    break;
                }
            }
            match found {
                Some(program) => (program, Vec::new()),
                None => fail(&format!("{NO_COMPILER}: {INSTALL_COMPILER}")),
            }
        }
    };
    let stem = file_stem(&program);
    let msvc_style = stem == "cl" || stem == "clang-cl";
    Tool {
        program,
        args,
        msvc_style,
    }
}

/// A path's file name without its extension, in lower case.
fn file_stem(path: &Path) -> String {
    path.file_stem()
        .map(|stem| stem.to_string_lossy().to_ascii_lowercase())
        .unwrap_or_default()
}

/// A program named by a path, or found on PATH (with `.exe` on Windows).
fn find_program(name: &str) -> Option<PathBuf> {
    if name.is_empty() {
        return None;
    }
    let path = Path::new(name);
    if path.components().count() > 1 || path.is_absolute() {
        return runnable(path);
    }
    // PATH alone is read directly: tracking it would rebuild the engine whenever two tools run
    // cargo with different PATHs (an editor and a shell), while CXX is what selects a compiler.
    let dirs = env::var_os("PATH")?;
    for dir in env::split_paths(&dirs) {
        if let Some(program) = runnable(&dir.join(name)) {
            return Some(program);
        }
    }
    None
}

/// The path if it is a file, else the same with `.exe` on Windows.
fn runnable(path: &Path) -> Option<PathBuf> {
    if path.is_file() {
        return Some(path.to_path_buf());
    }
    if cfg!(windows) && path.extension().is_none() {
        let exe = path.with_extension("exe");
        if exe.is_file() {
            return Some(exe);
        }
    }
    None
}

// ---- flags ----------------------------------------------------------------------------------

fn to_strings(flags: &[&str]) -> Vec<String> {
    let mut strings = Vec::with_capacity(flags.len());
    for flag in flags {
        strings.push(flag.to_string());
    }
    strings
}

fn compile_flags(env: &Env, tool: &Tool, engine: &Path) -> Vec<String> {
    let src = engine.join("src").display().to_string();
    let include = engine.join("include").display().to_string();
    let mut flags: Vec<String> = if tool.msvc_style {
        let opt = match env.opt_level.as_str() {
            "0" => "/Od",
            "s" | "z" => "/O1",
            _ => "/O2",
        };
        let mut flags = to_strings(&[
            "/nologo",
            "/std:c++20",
            "/EHs-c-",
            "/GR-",
            "/D_HAS_EXCEPTIONS=0",
            "/utf-8",
            "/MD",
            opt,
        ]);
        if env.debug {
            flags.push("/Z7".into());
        }
        flags.push(format!("/I{src}"));
        flags.push(format!("/I{include}"));
        flags
    } else {
        let opt = match env.opt_level.as_str() {
            "s" | "z" => "-Os",
            // Cargo builds proc macros at opt-level 0 by default, so this is what nearly every
            // user compiles. Unoptimised, the engine compiles in a third of -Og's time with g++
            // (a seventh of -O1's with clang), which every clean build pays; each derive then
            // runs about three times slower, tens of microseconds (bench/engine-compile.md).
            "0" => "-O0",
            "1" => "-O1",
            "3" => "-O3",
            _ => "-O2",
        };
        let mut flags = to_strings(&[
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
        ]);
        flags.push(opt.into());
        if env.debug {
            flags.push("-g".into());
        }
        flags.push(format!("-I{src}"));
        flags.push(format!("-I{include}"));
        flags
    };
    // The user's flags come last, so that they override ours.
    if let Some((_, extra)) = target_var(env, "CXXFLAGS") {
        flags.extend(words(&extra));
    }
    flags
}

// ---- compile --------------------------------------------------------------------------------

/// One compiler process: its command line, where its output goes, and the object it writes.
struct Compile {
    command: String,
    log: PathBuf,
    object: PathBuf,
    child: Result<Child, String>,
}

/// A failed tool run: the command line and what it printed.
struct Failure {
    command: String,
    output: String,
}

fn describe(command: &Command) -> String {
    let mut line = command.get_program().to_string_lossy().into_owned();
    for arg in command.get_args() {
        line.push(' ');
        line.push_str(&arg.to_string_lossy());
    }
    line
}

/// Starts one compiler per unit, all at once (there are only a few); each one's output goes to
/// a log file beside its object, read only if it fails.
fn start_compiles(env: &Env, tool: &Tool, flags: &[String], units: &[PathBuf]) -> Vec<Compile> {
    let dir = env.engine_dir();
    let ext = if tool.msvc_style { "obj" } else { "o" };
    let mut running = Vec::with_capacity(units.len());
    for unit in units {
        let stem = unit.file_stem().unwrap_or_default();
        let object = dir.join(stem).with_extension(ext);
        let log = dir.join(stem).with_extension("log");
        let mut command = tool.command();
        command.args(flags);
        if tool.msvc_style {
            command.arg("/c").arg(unit);
            command.arg(format!("/Fo{}", object.display()));
        } else {
            command.arg("-c").arg(unit).arg("-o").arg(&object);
        }
        let child = match log_files(&log) {
            Ok((stdout, stderr)) => {
                command.stdin(Stdio::null()).stdout(stdout).stderr(stderr);
                match command.spawn() {
                    Ok(child) => Ok(child),
                    Err(e) => Err(format!("cannot run: {e}")),
                }
            }
            Err(e) => Err(format!("cannot create {}: {e}", log.display())),
        };
        running.push(Compile {
            command: describe(&command),
            log,
            object,
            child,
        });
    }
    running
}

/// The log file, opened twice: the compiler's stdout and stderr.
fn log_files(log: &Path) -> std::io::Result<(File, File)> {
    let out = File::create(log)?;
    Ok((out.try_clone()?, out))
}

/// Waits for every compiler; returns the objects in unit order, or prints the failures and
/// stops.
fn finish_compiles(running: Vec<Compile>) -> Vec<PathBuf> {
    let total = running.len();
    let mut objects = Vec::with_capacity(total);
    let mut failures = Vec::new();
    for compile in running {
        let output = match compile.child {
            Ok(mut child) => match child.wait() {
                Ok(status) if status.success() => None,
                Ok(status) => {
                    let text = fs::read(&compile.log).unwrap_or_default();
                    Some(format!("{}({status})", String::from_utf8_lossy(&text)))
                }
                Err(e) => Some(format!("cannot wait for the compiler: {e}")),
            },
            Err(e) => Some(e),
        };
        match output {
            None => objects.push(compile.object),
            Some(output) => failures.push(Failure {
                command: compile.command,
                output,
            }),
        }
    }
    if !failures.is_empty() {
        fail_with_output(
            &format!(
                "faultline-derive: compiling the C++20 engine failed in {} of {total} files: it \
                 needs g++ 10+ or clang++ 12+ (set CXX to choose the compiler)",
                failures.len()
            ),
            &failures,
        );
    }
    objects
}

// ---- archive --------------------------------------------------------------------------------

fn make_archive(env: &Env, tool: &Tool, objects: &[PathBuf]) -> PathBuf {
    let name = if tool.msvc_style {
        format!("{ARCHIVE}.lib")
    } else {
        format!("lib{ARCHIVE}.a")
    };
    let archive = env.out_dir.join(name);
    // `ar` adds to an existing archive; start afresh so a removed source leaves nothing behind.
    let _ = fs::remove_file(&archive);
    let (program, mut args) = match target_var(env, "AR") {
        Some((_, value)) if !words(&value).is_empty() => {
            let mut args = words(&value);
            (args.remove(0), args)
        }
        _ if tool.msvc_style => ("lib.exe".to_string(), Vec::new()),
        _ => ("ar".to_string(), Vec::new()),
    };
    if file_stem(Path::new(&program)) == "lib" {
        args.push("/NOLOGO".into());
        args.push(format!("/OUT:{}", archive.display()));
    } else {
        args.push("crs".into());
        args.push(archive.display().to_string());
    }
    let mut command = Command::new(&program);
    command.args(&args).args(objects);
    let failure = match command.output() {
        Ok(out) if out.status.success() => None,
        Ok(out) => Some(format!(
            "{}{}({})",
            String::from_utf8_lossy(&out.stdout),
            String::from_utf8_lossy(&out.stderr),
            out.status
        )),
        Err(e) => Some(format!("cannot run: {e}")),
    };
    if let Some(output) = failure {
        fail_with_output(
            &format!(
                "faultline-derive: archiving the engine with `{program}` failed: install \
                 binutils or set AR to an archiver"
            ),
            &[Failure {
                command: describe(&command),
                output,
            }],
        );
    }
    archive
}

// ---- link -----------------------------------------------------------------------------------

fn link(env: &Env, archive: &Path) {
    let dir = archive.parent().unwrap_or(&env.out_dir);
    println!("cargo:rustc-link-search=native={}", dir.display());
    println!("cargo:rustc-link-lib=static={ARCHIVE}");
    // The engine uses the C++ standard library: link the target's runtime, unless told otherwise
    // (an empty CXXSTDLIB links none).
    let bsd = matches!(env.target_os.as_str(), "freebsd" | "openbsd" | "netbsd");
    // A byte search: `str::contains` compiles a whole substring searcher into this script.
    let apple = env
        .target
        .as_bytes()
        .windows(5)
        .any(|part| part == b"apple");
    let runtime = match target_var(env, "CXXSTDLIB") {
        Some((_, name)) => name.trim().to_string(),
        None if env.is_msvc() => String::new(),
        None if apple || bsd => "c++".to_string(),
        None if env.target_os == "android" => "c++_shared".to_string(),
        None => "stdc++".to_string(),
    };
    if !runtime.is_empty() {
        println!("cargo:rustc-link-lib={runtime}");
    }
}

/// Stops the build with one line saying what went wrong and what to do. It goes to stderr with
/// a failing exit status, which every cargo reports as the build's failure (showing the
/// script's stderr); cargo 1.84 and newer also show the `cargo::error` line as the error.
fn fail(headline: &str) -> ! {
    println!("cargo::error={headline}");
    eprintln!("{headline}");
    process::exit(1)
}

/// Stops the build after a tool failed: the tool's output, then the headline.
fn fail_with_output(headline: &str, failures: &[Failure]) -> ! {
    // An old compiler fails every file the same way: a few of them say it all.
    const SHOWN_FAILURES: usize = 3;
    const SHOWN_LINES: usize = 40;
    for failure in failures.iter().take(SHOWN_FAILURES) {
        eprintln!("running: {}", failure.command);
        let mut lines = 0;
        for line in failure.output.trim_end().lines() {
            if lines < SHOWN_LINES {
                eprintln!("{line}");
            }
            lines += 1;
        }
        if lines > SHOWN_LINES {
            eprintln!("[{} more lines]", lines - SHOWN_LINES);
        }
        eprintln!();
    }
    if failures.len() > SHOWN_FAILURES {
        eprintln!(
            "[{} more failed commands]\n",
            failures.len() - SHOWN_FAILURES
        );
    }
    fail(headline)
}
