# The crate as users adopt it: the published packages, no_std, every edition, the oldest
# supported compiler, clippy's pedantic lints on generated code, the docs' backtrace example.
# Included by the Makefile, which defines CARGO, CARGO_FLAGS, TARGET_DIR and
# BOOTSTRAP_TARGET_DIR.

CRATE_SUITES := package-test nostd-test editions-test msrv-test clippy-test doctest-bootstrap
EXTRA_SUITES += $(CRATE_SUITES)

CRATE_TARGET_DIR := $(abspath $(TARGET_DIR))
CRATE_SCRIPT_ENV := CARGO="$(CARGO)" CARGO_FLAGS="$(CARGO_FLAGS)"
# Debian 12's rustc and cargo (1.63), installed by .ci/run.
MSRV_RUSTC ?= /usr/bin/rustc
MSRV_CARGO ?= /usr/bin/cargo
# Examples that must build and print the same with the oldest compiler.
MSRV_EXAMPLES ?= config_errors
CLIPPY_LINTS := -W clippy::all -W clippy::pedantic -D warnings

.PHONY: $(CRATE_SUITES)

# `cargo package` of the three crates, the derive's and bridge's file lists, a program built from
# the .crate files.
package-test:
	$(CRATE_SCRIPT_ENV) tests/package/run.sh $(CRATE_TARGET_DIR)

# A #![no_std] library deriving errors, with faultline's std feature off.
nostd-test:
	CARGO_TARGET_DIR=$(CRATE_TARGET_DIR)/nostd \
	    $(CARGO) build $(CARGO_FLAGS) --manifest-path tests/nostd/Cargo.toml
	@if CARGO_TARGET_DIR=$(CRATE_TARGET_DIR)/nostd $(CARGO) tree $(CARGO_FLAGS) \
	        --manifest-path tests/nostd/Cargo.toml -e features --prefix none | \
	        grep -q '^faultline feature "std"'; then \
	    echo "nostd-test: faultline's std feature is enabled"; exit 1; fi

# tests/editions/run_pass.rs as 2015, 2018, 2021 and 2024 code.
editions-test:
	$(CRATE_SCRIPT_ENV) tests/editions/run.sh $(CRATE_TARGET_DIR)

# Both crates with std on the declared rust-version.
msrv-test:
	$(CRATE_SCRIPT_ENV) MSRV_RUSTC=$(MSRV_RUSTC) MSRV_CARGO=$(MSRV_CARGO) \
	    MSRV_EXAMPLES="$(MSRV_EXAMPLES)" tests/msrv/run.sh $(CRATE_TARGET_DIR)

# One derived type per feature under clippy's pedantic lints, as errors; then again with the
# backtrace types' provide, which needs error_generic_member_access.
clippy-test:
	CARGO_TARGET_DIR=$(CRATE_TARGET_DIR)/lint $(CARGO) clippy $(CARGO_FLAGS) \
	    --manifest-path tests/lint/Cargo.toml --all-targets -- $(CLIPPY_LINTS)
	RUSTC_BOOTSTRAP=1 CARGO_TARGET_DIR=$(CRATE_TARGET_DIR)/lint $(CARGO) clippy $(CARGO_FLAGS) \
	    --manifest-path tests/lint/Cargo.toml --all-targets --features backtrace -- $(CLIPPY_LINTS)

# The docs' backtrace example runs only where error_generic_member_access is accepted.
doctest-bootstrap:
	RUSTC_BOOTSTRAP=1 CARGO_TARGET_DIR=$(BOOTSTRAP_TARGET_DIR) \
	    $(CARGO) test $(CARGO_FLAGS) -p faultline --doc
