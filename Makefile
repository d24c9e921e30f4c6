# Every suite from a clean tree: `make check`. The suites are independent, so `check` runs them
# in parallel and prints each one's output as a block when it finishes.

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

CPP_SOURCES = $(wildcard $(ENGINE)/src/*.cpp $(ENGINE)/src/*.h $(ENGINE)/include/faultline/*.h \
              $(ENGINE)/tests/*.cpp $(ENGINE)/tests/*.h $(ENGINE)/tools/*.cpp $(ENGINE)/fuzz/*.cpp)

.PHONY: check suites engine-tests engine-sanitize cargo-test cargo-test-bootstrap fmt-check \
        lint demo clean

check:
	@$(MAKE) --no-print-directory --keep-going -j$(JOBS) --output-sync=target suites
	@echo "check: every suite passed"

# Further suites live in mk/*.mk; each appends its targets to EXTRA_SUITES.
EXTRA_SUITES :=
-include $(wildcard mk/*.mk)

suites: engine-tests engine-sanitize cargo-test cargo-test-bootstrap fmt-check lint $(EXTRA_SUITES)

# The engine's GoogleTest suite and the faultline-expand checks, warnings as errors.
engine-tests:
	$(CMAKE) -S $(ENGINE) -B $(ENGINE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DFAULTLINE_WERROR=ON
	$(CMAKE) --build $(ENGINE_BUILD)
	$(ENGINE_BUILD)/engine_tests --gtest_brief=1
	$(ENGINE)/tools/faultline_expand_test.sh $(ENGINE_BUILD)/faultline-expand

# The same suite under AddressSanitizer and UndefinedBehaviorSanitizer.
engine-sanitize:
	$(CMAKE) -S $(ENGINE) -B $(SANITIZE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	    -DFAULTLINE_SANITIZE=ON
	$(CMAKE) --build $(SANITIZE_BUILD) --target engine_tests
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	    $(SANITIZE_BUILD)/engine_tests --gtest_brief=1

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
	$(CARGO) run $(CARGO_FLAGS) -p faultline --example config_errors

clean:
	rm -rf $(BUILD)
	$(CARGO) clean
