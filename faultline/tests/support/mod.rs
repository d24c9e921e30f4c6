//! Compiling code against this crate the way a user's crate is compiled: rustc with
//! `--extern faultline=<rlib>` and the test build's dependency directory. Shared by the UI cases
//! and the oracle.

use std::env;
use std::ffi::OsString;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::Command;
use std::time::SystemTime;

/// The compiler, this crate's rlib and the directory of its dependencies.
pub struct Workspace {
    pub rustc: PathBuf,
    pub rlib: PathBuf,
    pub deps: PathBuf,
}

impl Workspace {
    /// Finds the rlib beside the running test binary (target/<profile>/deps).
    pub fn discover() -> Workspace {
        let rustc = PathBuf::from(env::var_os("RUSTC").unwrap_or_else(|| "rustc".into()));
        let exe = env::current_exe().expect("path of the test binary");
        let deps = exe
            .parent()
            .expect("the test binary lives in target/<profile>/deps")
            .to_owned();
        let rlib = newest_rlib(&deps).unwrap_or_else(|| {
            panic!(
                "no libfaultline-*.rlib in {}; build the crate first",
                deps.display()
            )
        });
        Workspace { rustc, rlib, deps }
    }

    /// A rustc command that compiles `source` against faultline, without the variables of the
    /// build that runs the tests.
    // Not every test that shares this module calls both.
    #[allow(dead_code)]
    pub fn rustc(&self, source: &Path) -> Command {
        self.rustc_as(source, "faultline")
    }

    /// The same, with faultline given as the dependency `name` (a rename in Cargo.toml).
    pub fn rustc_as(&self, source: &Path, name: &str) -> Command {
        let mut extern_arg = OsString::from(name);
        extern_arg.push("=");
        extern_arg.push(&self.rlib);
        let mut deps_arg = OsString::from("dependency=");
        deps_arg.push(&self.deps);
        let mut command = Command::new(&self.rustc);
        command
            .arg(source)
            .arg("--extern")
            .arg(extern_arg)
            .arg("-L")
            .arg(deps_arg)
            // Nightly-only hints would make the output depend on how the suite was started.
            .env_remove("RUSTC_BOOTSTRAP")
            // Under make or cargo, these name a jobserver whose descriptors the child does not
            // inherit, and rustc warns about it.
            .env_remove("MAKEFLAGS")
            .env_remove("MFLAGS")
            .env_remove("CARGO_MAKEFLAGS");
        command
    }
}

/// The most recently built libfaultline-*.rlib in `deps` (earlier builds may have left others).
fn newest_rlib(deps: &Path) -> Option<PathBuf> {
    fs::read_dir(deps)
        .ok()?
        .flatten()
        .filter(|e| {
            let name = e.file_name();
            let name = name.to_string_lossy();
            name.starts_with("libfaultline-") && name.ends_with(".rlib")
        })
        .max_by_key(|e| {
            e.metadata()
                .and_then(|m| m.modified())
                .unwrap_or(SystemTime::UNIX_EPOCH)
        })
        .map(|e| e.path())
}
