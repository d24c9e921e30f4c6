# Every suite from a clean tree: `make check`. The suites are independent, so `check` runs them
# in parallel and prints each one's output as a block when it finishes; its last lines name the
# suites that failed.

CARGO ?= cargo
CMAKE ?= cmake
CLANG_FORMAT ?= clang-format
CARGO_FLAGS ?= --offline
JOBS ?= 5

ENGINE := faultline-derive/engine
BUILD := build
ENGINE_BUILD := $(BUILD)/engine
SANITIZE_BUILD := $(BUILD)/engine-sanitize
TARGET_DIR := $(or $(CARGO_TARGET_DIR),target)
# A separate target dir, so the stable build is not invalidated by the flag change.
BOOTSTRAP_TARGET_DIR := $(TARGET_DIR)/bootstrap

CPP_SOURCES = $(wildcard $(ENGINE)/src/*/*.cpp $(ENGINE)/src/*/*.h $(ENGINE)/units/*.cpp $(ENGINE)/include/faultline/*.h \
              $(ENGINE)/tests/*.cpp $(ENGINE)/tests/*.h $(ENGINE)/tools/*.cpp $(ENGINE)/tools/*.h \
              $(ENGINE)/fuzz/*.cpp)

# No recipe here is a make: the jobserver's descriptors are closed in them, and cargo warns when
# MAKEFLAGS or MFLAGS names them. Each tool runs its own jobs; variables given on the command
# line still reach the suites through the environment.
unexport MAKEFLAGS MFLAGS

.PHONY: check suites engine-tests expand-tool engine-sanitize engine-one-unit cargo-test cargo-test-bootstrap \
        fmt-check lint demo clean

CHECK_LOG := $(BUILD)/check.log

# make's own "*** [file:line: suite] Error N" lines say which suites failed; they are repeated
# at the end, where they are seen.
# It first installs what the suites need where something is missing (.ci/setup, apt-get).
check:
	@mkdir -p $(BUILD)
	@.ci/setup
	@{ $(MAKE) --no-print-directory --keep-going -j$(JOBS) --output-sync=target suites 2>&1; \
	    echo $$? >$(CHECK_LOG).status; } | tee $(CHECK_LOG)
	@if [ "$$(cat $(CHECK_LOG).status)" != 0 ]; then \
	    failed=$$(sed -n 's/^make[^ ]*: \*\*\* \[[^]]*: \([^]]*\)\] Error.*/\1/p' $(CHECK_LOG) | \
	        sort -u | tr '\n' ' ' | sed 's/ $$//'); \
	    echo "check: FAILED suites: $${failed:-(see above)}"; \
	    echo "check: the full output is in $(CHECK_LOG)"; exit 1; \
	fi
	@echo "check: every suite passed"

# Further suites live in mk/*.mk; each appends its targets to EXTRA_SUITES.
EXTRA_SUITES :=
-include $(wildcard mk/*.mk)

suites: engine-tests expand-tool engine-sanitize engine-one-unit cargo-test cargo-test-bootstrap fmt-check lint \
        $(EXTRA_SUITES)

# The engine's GoogleTest suite and the faultline-expand checks, warnings as errors.
engine-tests:
	$(CMAKE) -S $(ENGINE) -B $(ENGINE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DFAULTLINE_WERROR=ON
	$(CMAKE) --build $(ENGINE_BUILD)
	$(ENGINE_BUILD)/engine_tests --gtest_brief=1
	$(ENGINE_BUILD)/engine_golden_derive --gtest_brief=1
	$(ENGINE)/tools/faultline_expand_test.sh $(ENGINE_BUILD)/faultline-expand

# faultline-expand as a Rust user installs it, with one cargo command and no CMake; then CMake's
# build where GoogleTest is missing, which still builds the tool. The same checks on both. A
# plain `cargo build` of the workspace (and any user of the derive) does not build the tool.
EXPAND_INSTALL := $(BUILD)/expand-install
EXPAND_NO_GTEST := $(BUILD)/engine-no-gtest
expand-tool:
	CARGO_TARGET_DIR=$(TARGET_DIR)/expand-install \
	    $(CARGO) install $(CARGO_FLAGS) -q --path faultline-expand --root $(EXPAND_INSTALL) --force
	$(ENGINE)/tools/faultline_expand_test.sh $(EXPAND_INSTALL)/bin/faultline-expand
	$(CMAKE) -S $(ENGINE) -B $(EXPAND_NO_GTEST) -G Ninja -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
	$(CMAKE) --build $(EXPAND_NO_GTEST)
	@if [ -e $(EXPAND_NO_GTEST)/engine_tests ]; then \
	    echo "expand-tool: engine_tests was built without GoogleTest"; exit 1; fi
	$(ENGINE)/tools/faultline_expand_test.sh $(EXPAND_NO_GTEST)/faultline-expand
	@if $(CARGO) metadata $(CARGO_FLAGS) --format-version 1 --no-deps | \
	        grep -o '"workspace_default_members":\[[^]]*\]' | grep -q faultline-expand; then \
	    echo "expand-tool: faultline-expand is a default member of the workspace"; exit 1; fi

# The same suite under AddressSanitizer and UndefinedBehaviorSanitizer.
engine-sanitize:
	$(CMAKE) -S $(ENGINE) -B $(SANITIZE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	    -DFAULTLINE_SANITIZE=ON
	$(CMAKE) --build $(SANITIZE_BUILD) --target engine_tests
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	    $(SANITIZE_BUILD)/engine_tests --gtest_brief=1

# The engine as one translation unit, as the derive builds it (units/derive*.cpp) and as the
# CLI does (the same less src/derive/, and units/cli.cpp): cargo's build compiles it as a few
# unity files, so two internal helpers of the same name in different files must fail here,
# whichever unit they share. First, the units (the one list of the engine's sources, which every
# build reads) must include each source once, and each floor of src/ include only from the floors
# below it (FLOORS, lowest first; cli/ and derive/ sit on top, and no floor sees them).
ONE_UNIT := $(BUILD)/engine-one-unit
FLOORS := base tokens wire syntax model gen driver
engine-one-unit:
	@mkdir -p $(ONE_UNIT)
	@(cd $(ENGINE)/src && ls */*.cpp | sort) >$(ONE_UNIT)/units.expected
	@sed -n 's|^#include "\.\./src/\(.*\)"$$|\1|p' $(ENGINE)/units/*.cpp | sort >$(ONE_UNIT)/units.listed
	@diff -U0 $(ONE_UNIT)/units.expected $(ONE_UNIT)/units.listed >$(ONE_UNIT)/units.diff || { \
	    echo "engine-one-unit: $(ENGINE)/units/*.cpp must include each source of src/ once" \
	        "(- missing, + extra or repeated):"; \
	    grep '^[-+][^-+]' $(ONE_UNIT)/units.diff; exit 1; }
	@up=$$(cd $(ENGINE)/src && below=""; for floor in $(FLOORS); do \
	    grep -H "^#include \"[a-z_]*/" $$floor/* | grep -v "\"faultline/engine.h\"" | sed 's|:#include "\([a-z_]*\)/.*|: \1|' | \
	        while read file dir; do case " $$below $$floor " in *" $$dir "*) ;; \
	            *) echo "  $$file includes from $$dir/";; esac; done; \
	    below="$$below $$floor"; done); \
	if [ -n "$$up" ]; then echo "engine-one-unit: includes up a floor ($(FLOORS)):"; \
	    echo "$$up"; exit 1; fi
	@sed -n 's|^#include "\.\./\(.*\)"$$|#include "$(abspath $(ENGINE))/\1"|p' \
	    $(ENGINE)/units/derive*.cpp >$(ONE_UNIT)/engine-derive.cpp
	@{ grep -v '/src/derive/' $(ONE_UNIT)/engine-derive.cpp; \
	    sed -n 's|^#include "\.\./\(.*\)"$$|#include "$(abspath $(ENGINE))/\1"|p' \
	        $(ENGINE)/units/cli.cpp; } >$(ONE_UNIT)/engine-cli.cpp
	$(CXX) -std=c++20 -fsyntax-only -fno-exceptions -fno-rtti -Wall -Wextra -Werror \
	    -I$(ENGINE)/src -I$(ENGINE)/include $(ONE_UNIT)/engine-derive.cpp
	$(CXX) -std=c++20 -fsyntax-only -fno-exceptions -fno-rtti -Wall -Wextra -Werror \
	    -I$(ENGINE)/src -I$(ENGINE)/include $(ONE_UNIT)/engine-cli.cpp

# Run-pass, UI and unit tests of both crates, through cargo's own build of the engine.
cargo-test:
	$(CARGO) test $(CARGO_FLAGS) --workspace

# The tests that need `error_generic_member_access` (provided backtraces, provide forwarding)
# gate themselves on the cfg the runtime's build script sets; this pass turns it on.
cargo-test-bootstrap:
	RUSTC_BOOTSTRAP=1 CARGO_TARGET_DIR=$(BOOTSTRAP_TARGET_DIR) \
	    $(CARGO) test $(CARGO_FLAGS) -p faultline --tests

fmt-check:
	@if $(CARGO) fmt --version >/dev/null 2>&1; then \
	    echo "$(CARGO) fmt --all --check"; $(CARGO) fmt --all --check; \
	else echo "note: cargo fmt not installed, Rust formatting not checked"; fi
	@if command -v $(CLANG_FORMAT) >/dev/null 2>&1; then \
	    echo "$(CLANG_FORMAT) --dry-run --Werror <engine sources>"; \
	    $(CLANG_FORMAT) --dry-run --Werror $(CPP_SOURCES); \
	else echo "note: $(CLANG_FORMAT) not installed, C++ formatting not checked"; fi

lint:
	$(CARGO) clippy $(CARGO_FLAGS) --workspace --all-targets -- -D warnings

# The main job: the worked example of a crate's error types.
demo:
	@echo "demo: faultline/examples/config_errors.rs (the error types and their attributes)"
	$(CARGO) run $(CARGO_FLAGS) -p faultline --example config_errors

clean:
	rm -rf $(BUILD)
	$(CARGO) clean
