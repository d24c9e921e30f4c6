//! Compiles the C++20 engine (`engine/src/*.cpp`) with the system C++ compiler into a static
//! archive, and links it and the C++ runtime into the proc-macro. Only std: no build helpers.
//!
//! Sections: environment, tool, flags, compile, archive, link.

use std::env;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::{self, Command, Output};
use std::sync::atomic::{AtomicUsize, Ordering};
use std::sync::Mutex;
use std::thread;

const ARCHIVE: &str = "faultline_engine";
const NO_COMPILER: &str = "faultline-derive: no C++20 compiler found";
const INSTALL_COMPILER: &str = "install g++ or clang++ (Debian/Ubuntu: apt-get install g++), or \
                                set CXX to a C++ compiler";

fn main() {
    let env = Env::read();
    let engine = env.manifest_dir.join("engine");
    let sources = engine_sources(&engine);
    let units = translation_units(&env, &sources);
    let tool = find_compiler(&env);
    let flags = compile_flags(&env, &tool, &engine);

    // The compilers start before anything else is done; the rest overlaps with them.
    let objects = thread::scope(|scope| {
        let compiling = scope.spawn(|| compile(&env, &tool, &flags, &units));
        print_rerun_lines(&engine, &sources);
        compiling
            .join()
            .unwrap_or_else(|_| fail("faultline-derive: a compile thread failed"))
    });

    let archive = make_archive(&env, &tool, &objects);
    link(&env, &archive);
}

// ---- environment ----------------------------------------------------------------------------

/// Reads an environment variable, telling cargo to rerun this script when it changes.
fn var(name: &str) -> Option<String> {
    println!("cargo:rerun-if-env-changed={name}");
    env::var_os(name).map(|value| value.to_string_lossy().into_owned())
}

/// A setting for the target: `NAME_<target>`, `NAME_<target_with_underscores>`, `HOST_NAME`
/// (a proc macro is built for the host), then `NAME`; the first one set wins, even if empty.
fn target_var(env: &Env, name: &str) -> Option<(String, String)> {
    let keys = [
        format!("{name}_{}", env.target),
        format!("{name}_{}", env.target.replace('-', "_")),
        format!("HOST_{name}"),
        name.to_string(),
    ];
    keys.into_iter()
        .find_map(|key| var(&key).map(|value| (key, value)))
}

struct Env {
    manifest_dir: PathBuf,
    out_dir: PathBuf,
    target: String,
    target_os: String,
    target_env: String,
    jobs: usize,
    opt_level: String,
    debug: bool,
}

impl Env {
    fn read() -> Env {
        let required = |name: &str| {
            var(name).unwrap_or_else(|| fail(&format!("faultline-derive: {name} is not set")))
        };
        let jobs = var("NUM_JOBS")
            .and_then(|n| n.parse().ok())
            .or_else(|| thread::available_parallelism().ok().map(|n| n.get()))
            .unwrap_or(1);
        Env {
            manifest_dir: PathBuf::from(required("CARGO_MANIFEST_DIR")),
            out_dir: PathBuf::from(required("OUT_DIR")),
            target: required("TARGET"),
            target_os: var("CARGO_CFG_TARGET_OS").unwrap_or_default(),
            target_env: var("CARGO_CFG_TARGET_ENV").unwrap_or_default(),
            jobs: jobs.max(1),
            opt_level: var("OPT_LEVEL").unwrap_or_else(|| "0".into()),
            debug: !matches!(
                var("DEBUG").as_deref(),
                None | Some("" | "0" | "false" | "none")
            ),
        }
    }

    fn is_msvc(&self) -> bool {
        self.target_env == "msvc"
    }
}

/// Every engine source file, biggest first: the longest compiles start first.
fn engine_sources(engine: &Path) -> Vec<PathBuf> {
    let dir = engine.join("src");
    let entries = fs::read_dir(&dir).unwrap_or_else(|e| {
        fail(&format!(
            "faultline-derive: cannot read {}: {e}",
            dir.display()
        ))
    });
    let mut sources: Vec<(u64, PathBuf)> = entries
        .filter_map(|entry| entry.ok().map(|entry| entry.path()))
        .filter(|path| path.extension().map_or(false, |ext| ext == "cpp"))
        .map(|path| (fs::metadata(&path).map(|m| m.len()).unwrap_or(0), path))
        .collect();
    sources.sort_by(|a, b| b.0.cmp(&a.0).then_with(|| a.1.cmp(&b.1)));
    sources.into_iter().map(|(_, path)| path).collect()
}

/// Most unity files compiled at once. Each one parses the standard headers and instantiates
/// the same templates again, so past a few the extra CPU outweighs what parallelism gains.
const MAX_UNITS: usize = 4;

/// The files handed to the compiler: a few unity files (one per job, at most MAX_UNITS), each
/// including its share of the sources, balanced by size. Compiled one by one, the twenty-odd
/// sources would each parse the same headers and instantiate the same templates again: at two
/// jobs that tripled the engine's compile time. The sources keep their internal names apart
/// for this.
fn translation_units(env: &Env, sources: &[PathBuf]) -> Vec<PathBuf> {
    let count = env.jobs.clamp(1, MAX_UNITS).min(sources.len());
    let mut groups: Vec<(u64, Vec<&PathBuf>)> = vec![(0, Vec::new()); count];
    // Biggest first (the order of `sources`), each to the lightest group so far.
    for source in sources {
        let size = fs::metadata(source).map(|m| m.len()).unwrap_or(0);
        if let Some(group) = groups.iter_mut().min_by_key(|group| group.0) {
            group.0 += size;
            group.1.push(source);
        }
    }
    let dir = env.out_dir.join("engine");
    fs::create_dir_all(&dir).unwrap_or_else(|e| {
        fail(&format!(
            "faultline-derive: cannot create {}: {e}",
            dir.display()
        ))
    });
    let mut units = Vec::with_capacity(count);
    for (i, (_, mut members)) in groups.into_iter().enumerate() {
        members.sort();
        let mut text = String::from("// Written by build.rs: a share of the engine as one unit.\n");
        for member in members {
            text.push_str(&format!("#include \"{}\"\n", member.display()));
        }
        let unit = dir.join(format!("engine_unit{i}.cpp"));
        if fs::read_to_string(&unit).ok().as_deref() != Some(text.as_str()) {
            fs::write(&unit, &text).unwrap_or_else(|e| {
                fail(&format!(
                    "faultline-derive: cannot write {}: {e}",
                    unit.display()
                ))
            });
        }
        units.push(unit);
    }
    units
}

fn print_rerun_lines(engine: &Path, sources: &[PathBuf]) {
    println!("cargo:rerun-if-changed=build.rs");
    // The directories too, so that an added or removed file reruns the build.
    let src = engine.join("src");
    let include = engine.join("include");
    println!("cargo:rerun-if-changed={}", src.display());
    println!("cargo:rerun-if-changed={}", include.display());
    for source in sources {
        println!("cargo:rerun-if-changed={}", source.display());
    }
    let mut headers = Vec::new();
    collect_files(&src, false, &mut headers);
    collect_files(&include, true, &mut headers);
    headers.retain(|path| path.extension().map_or(false, |ext| ext == "h"));
    headers.sort();
    for header in headers {
        println!("cargo:rerun-if-changed={}", header.display());
    }
}

fn collect_files(dir: &Path, recurse: bool, out: &mut Vec<PathBuf>) {
    let entries = match fs::read_dir(dir) {
        Ok(entries) => entries,
        Err(_) => return,
    };
    for path in entries.filter_map(|entry| entry.ok().map(|entry| entry.path())) {
        if path.is_dir() {
            if recurse {
                collect_files(&path, true, out);
            }
        } else {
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
    let (program, args) = match target_var(env, "CXX").filter(|(_, value)| !value.trim().is_empty())
    {
        Some((key, value)) => {
            let mut words = value.split_whitespace().map(String::from);
            let name = words.next().unwrap_or_default();
            let program = find_program(&name).unwrap_or_else(|| {
                fail(&format!(
                    "{NO_COMPILER}: `{name}` (from {key}) does not exist; {INSTALL_COMPILER}"
                ))
            });
            (program, words.collect())
        }
        None => {
            let candidates: &[&str] = if env.is_msvc() {
                &["cl", "clang-cl"]
            } else {
                &["c++", "g++", "clang++"]
            };
            let program = candidates
                .iter()
                .find_map(|name| find_program(name))
                .unwrap_or_else(|| fail(&format!("{NO_COMPILER}: {INSTALL_COMPILER}")));
            (program, Vec::new())
        }
    };
    let stem = program
        .file_stem()
        .map(|stem| stem.to_string_lossy().to_ascii_lowercase())
        .unwrap_or_default();
    let msvc_style = stem == "cl" || stem == "clang-cl";
    Tool {
        program,
        args,
        msvc_style,
    }
}

/// A program named by a path, or found on PATH (with `.exe` on Windows).
fn find_program(name: &str) -> Option<PathBuf> {
    if name.is_empty() {
        return None;
    }
    let path = Path::new(name);
    let with_exe = |path: &Path| {
        if path.extension().is_none() && cfg!(windows) {
            Some(path.with_extension("exe"))
        } else {
            None
        }
    };
    let runnable = |path: &Path| {
        if path.is_file() {
            Some(path.to_path_buf())
        } else {
            with_exe(path).filter(|exe| exe.is_file())
        }
    };
    if path.components().count() > 1 || path.is_absolute() {
        return runnable(path);
    }
    // PATH alone is read directly: tracking it would rebuild the engine whenever two tools run
    // cargo with different PATHs (an editor and a shell), while CXX is what selects a compiler.
    let dirs = env::var_os("PATH")?;
    env::split_paths(&dirs).find_map(|dir| runnable(&dir.join(name)))
}

// ---- flags ----------------------------------------------------------------------------------

fn compile_flags(env: &Env, tool: &Tool, engine: &Path) -> Vec<String> {
    let include = |dir: &str| engine.join(dir).display().to_string();
    let mut flags: Vec<String> = if tool.msvc_style {
        let opt = match env.opt_level.as_str() {
            "0" => "/Od",
            "s" | "z" => "/O1",
            _ => "/O2",
        };
        let mut flags: Vec<String> = [
            "/nologo",
            "/std:c++20",
            "/EHs-c-",
            "/GR-",
            "/D_HAS_EXCEPTIONS=0",
            "/utf-8",
            "/MD",
        ]
        .iter()
        .map(|s| s.to_string())
        .collect();
        flags.push(opt.into());
        if env.debug {
            flags.push("/Z7".into());
        }
        flags.push(format!("/I{}", include("src")));
        flags.push(format!("/I{}", include("include")));
        flags
    } else {
        let opt = match env.opt_level.as_str() {
            "s" | "z" => "-Os",
            // A debug build runs the engine once per derive on every rebuild, and at -O0 the
            // engine spends most of its time calling accessors that were meant to be inlined:
            // its share of a rebuild of 300 derives fell from about 0.55 s to 0.17 s this way.
            // Inlining the small functions gives -O1's speed for -O0's compile time; clang
            // has no such option, and its -O1 is the nearest.
            "0" if is_clang(tool) => "-O1",
            "0" => "-Og -finline-small-functions",
            "1" => "-O1",
            "3" => "-O3",
            _ => "-O2",
        };
        let mut flags: Vec<String> = [
            "-std=c++20",
            "-fPIC",
            "-fvisibility=hidden",
            "-ffunction-sections",
            "-fdata-sections",
            "-fno-exceptions",
            "-fno-rtti",
        ]
        .iter()
        .map(|s| s.to_string())
        .collect();
        flags.extend(opt.split(' ').map(String::from));
        if env.debug {
            flags.push("-g".into());
        }
        flags.push(format!("-I{}", include("src")));
        flags.push(format!("-I{}", include("include")));
        flags
    };
    // The user's flags come last, so that they override ours.
    if let Some((_, extra)) = target_var(env, "CXXFLAGS") {
        flags.extend(extra.split_whitespace().map(String::from));
    }
    flags
}

/// Whether the compiler is clang: by its name, else by what `--version` says (`c++` may be
/// either).
fn is_clang(tool: &Tool) -> bool {
    let name = tool
        .program
        .file_stem()
        .map(|s| s.to_string_lossy().to_ascii_lowercase());
    match name.as_deref() {
        Some(name) if name.contains("clang") => true,
        Some(name) if name.starts_with("g++") || name.starts_with("gcc") => false,
        _ => tool
            .command()
            .arg("--version")
            .output()
            .map(|out| String::from_utf8_lossy(&out.stdout).contains("clang"))
            .unwrap_or(false),
    }
}

// ---- compile --------------------------------------------------------------------------------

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

/// Runs a command with its output buffered; a failure keeps the command line and the output.
fn run(mut command: Command) -> Result<(), Failure> {
    let result = command.output();
    let failure = |output: String| Failure {
        command: describe(&command),
        output,
    };
    match result {
        Ok(Output {
            status,
            stdout,
            stderr,
        }) if !status.success() => {
            let mut text = String::from_utf8_lossy(&stdout).into_owned();
            text.push_str(&String::from_utf8_lossy(&stderr));
            Err(failure(format!("{text}({status})")))
        }
        Ok(_) => Ok(()),
        Err(e) => Err(failure(format!("cannot run: {e}"))),
    }
}

/// Compiles every unit, up to NUM_JOBS at once; returns the objects in unit order, or prints the
/// failures and stops.
fn compile(env: &Env, tool: &Tool, flags: &[String], units: &[PathBuf]) -> Vec<PathBuf> {
    let obj_dir = env.out_dir.join("engine");
    fs::create_dir_all(&obj_dir).unwrap_or_else(|e| {
        fail(&format!(
            "faultline-derive: cannot create {}: {e}",
            obj_dir.display()
        ))
    });
    let ext = if tool.msvc_style { "obj" } else { "o" };
    let objects: Vec<PathBuf> = units
        .iter()
        .map(|unit| {
            obj_dir
                .join(unit.file_stem().unwrap_or_default())
                .with_extension(ext)
        })
        .collect();

    let next = AtomicUsize::new(0);
    let failures = Mutex::new(Vec::new());
    thread::scope(|scope| {
        for _ in 0..env.jobs.min(units.len()) {
            scope.spawn(|| loop {
                let i = next.fetch_add(1, Ordering::Relaxed);
                let (unit, object) = match (units.get(i), objects.get(i)) {
                    (Some(unit), Some(object)) => (unit, object),
                    _ => break,
                };
                let mut command = tool.command();
                command.args(flags);
                if tool.msvc_style {
                    command
                        .arg("/c")
                        .arg(unit)
                        .arg(format!("/Fo{}", object.display()));
                } else {
                    command.arg("-c").arg(unit).arg("-o").arg(object);
                }
                if let Err(failure) = run(command) {
                    failures
                        .lock()
                        .unwrap_or_else(|e| e.into_inner())
                        .push(failure);
                }
            });
        }
    });

    let failures = failures.into_inner().unwrap_or_else(|e| e.into_inner());
    if !failures.is_empty() {
        fail_with_output(
            &format!(
                "faultline-derive: compiling the C++20 engine failed in {} of {} files: it needs \
                 g++ 10+ or clang++ 12+ (set CXX to choose the compiler)",
                failures.len(),
                units.len()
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
    let mut sorted = objects.to_vec();
    sorted.sort();

    let (program, mut args) = match target_var(env, "AR").filter(|(_, v)| !v.trim().is_empty()) {
        Some((_, value)) => {
            let mut words = value.split_whitespace().map(String::from);
            (words.next().unwrap_or_default(), words.collect::<Vec<_>>())
        }
        None if tool.msvc_style => ("lib.exe".to_string(), Vec::new()),
        None => ("ar".to_string(), Vec::new()),
    };
    let lib_style = Path::new(&program).file_stem().map_or(false, |stem| {
        stem.to_string_lossy().eq_ignore_ascii_case("lib")
    });
    if lib_style {
        args.push("/NOLOGO".into());
        args.push(format!("/OUT:{}", archive.display()));
    } else {
        args.push("crs".into());
        args.push(archive.display().to_string());
    }
    let mut command = Command::new(&program);
    command.args(&args).args(&sorted);
    if let Err(failure) = run(command) {
        fail_with_output(
            &format!(
                "faultline-derive: archiving the engine with `{program}` failed: install \
                 binutils or set AR to an archiver"
            ),
            &[failure],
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
    let runtime = match target_var(env, "CXXSTDLIB") {
        Some((_, name)) => Some(name.trim().to_string()).filter(|name| !name.is_empty()),
        None if env.is_msvc() => None,
        None if env.target.contains("apple")
            || matches!(env.target_os.as_str(), "freebsd" | "openbsd" | "netbsd") =>
        {
            Some("c++".to_string())
        }
        None if env.target_os == "android" => Some("c++_shared".to_string()),
        None => Some("stdc++".to_string()),
    };
    if let Some(runtime) = runtime {
        println!("cargo:rustc-link-lib={runtime}");
    }
}

/// Stops the build with one line saying what went wrong and what to do. Cargo shows it as the
/// build's error; the script's own output stays hidden.
fn fail(headline: &str) -> ! {
    println!("cargo::error={headline}");
    process::exit(0)
}

/// Stops the build after a tool failed: the headline, then the tool's output (which cargo shows
/// for a script that exits with an error).
fn fail_with_output(headline: &str, failures: &[Failure]) -> ! {
    // An old compiler fails every file the same way: a few of them say it all.
    const SHOWN_FAILURES: usize = 3;
    const SHOWN_LINES: usize = 40;
    for failure in failures.iter().take(SHOWN_FAILURES) {
        eprintln!("running: {}", failure.command);
        let lines: Vec<&str> = failure.output.trim_end().lines().collect();
        for line in lines.iter().take(SHOWN_LINES) {
            eprintln!("{line}");
        }
        if lines.len() > SHOWN_LINES {
            eprintln!("[{} more lines]", lines.len() - SHOWN_LINES);
        }
        eprintln!();
    }
    if failures.len() > SHOWN_FAILURES {
        eprintln!(
            "[{} more failed commands]\n",
            failures.len() - SHOWN_FAILURES
        );
    }
    eprintln!("{headline}");
    println!("cargo::error={headline}");
    process::exit(1)
}
