# Reliability: the libFuzzer targets, the engine suite under valgrind, the randomized oracle.
# Included by the Makefile, which defines CMAKE, CARGO, CARGO_FLAGS, ENGINE and BUILD.
#
#   make fuzz-short              each fuzz target for FUZZ_SHORT_TIME seconds (part of check)
#   make fuzz-long               each target for FUZZ_TIME seconds (default 30 minutes) with
#                                FUZZ_WORKERS processes, keeping its corpus between runs;
#                                stops at the first finding and leaves it in build/engine-fuzz/
#   make memcheck                the GoogleTest suite under valgrind memcheck
#   make oracle [ORACLE_SEED=N]  random error types compiled and run against their expected
#                                Display text and source chains (cargo test runs the fixed seed)

RELIABILITY_SUITES := fuzz-short
EXTRA_SUITES += $(RELIABILITY_SUITES)

CLANGXX ?= clang++
VALGRIND ?= valgrind
FUZZ_TARGETS := fuzz_abi fuzz_derive
FUZZ_BUILD := $(BUILD)/engine-fuzz
MEMCHECK_BUILD := $(BUILD)/engine-memcheck
FUZZ_SHORT_TIME ?= 30
FUZZ_TIME ?= 1800
FUZZ_WORKERS ?= 2
# Inputs past this size only slow the run down: derive inputs are small.
FUZZ_MAX_LEN ?= 4096

.PHONY: fuzz-build fuzz-short fuzz-long memcheck oracle

# Builds the fuzz targets with clang: the engine instrumented for coverage, ASan and UBSan.
fuzz-build:
	@command -v $(CLANGXX) >/dev/null 2>&1 || { \
	    echo "fuzz: $(CLANGXX) not found; install clang (and libclang-rt-dev for libFuzzer)" \
	        "or set CLANGXX"; exit 1; }
	$(CMAKE) -S $(ENGINE) -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DCMAKE_CXX_COMPILER=$(CLANGXX) -DFAULTLINE_FUZZ=ON -DFAULTLINE_TESTS=OFF
	$(CMAKE) --build $(FUZZ_BUILD) --target $(FUZZ_TARGETS)

# The dictionary of each target.
fuzz_dict = $(abspath $(ENGINE))/fuzz/$$(case $$t in fuzz_abi) echo wire;; *) echo rust;; esac).dict
# The seeds of each target: its corpus, and for fuzz_derive the goldens' inputs, read in place.
fuzz_seeds = $(abspath $(ENGINE))/fuzz/corpus/$$t \
    $$(case $$t in fuzz_derive) echo $(abspath $(ENGINE))/tests/golden;; esac)

# Each target over a scratch copy of its seed corpus, so the committed seeds stay as they are.
fuzz-short: fuzz-build
	@for t in $(FUZZ_TARGETS); do \
	    dir=$(FUZZ_BUILD)/short-$$t; \
	    rm -rf $$dir && mkdir -p $$dir/corpus $$dir/artifacts || exit 1; \
	    echo "$$t: $(FUZZ_SHORT_TIME) s"; \
	    if ! $(FUZZ_BUILD)/$$t -max_total_time=$(FUZZ_SHORT_TIME) -max_len=$(FUZZ_MAX_LEN) \
	            -timeout=10 -print_final_stats=1 -dict=$(fuzz_dict) \
	            -artifact_prefix=$$dir/artifacts/ $$dir/corpus $(fuzz_seeds) \
	            > $$dir/log 2>&1; then \
	        tail -n 60 $$dir/log; echo "$$t: finding in $$dir/artifacts/"; exit 1; \
	    fi; \
	    grep -E '^stat::(number_of_executed_units|average_exec_per_sec)' $$dir/log; \
	done

# The long run: corpora accumulate in $(FUZZ_BUILD)/corpus-<target>; a finding stops the run.
fuzz-long: fuzz-build
	@for t in $(FUZZ_TARGETS); do \
	    mkdir -p $(FUZZ_BUILD)/corpus-$$t $(FUZZ_BUILD)/artifacts-$$t || exit 1; \
	    echo "$$t: $(FUZZ_TIME) s with $(FUZZ_WORKERS) workers, log in $(FUZZ_BUILD)/long-$$t.log"; \
	    ( cd $(FUZZ_BUILD) && ./$$t -fork=$(FUZZ_WORKERS) -max_total_time=$(FUZZ_TIME) \
	        -max_len=$(FUZZ_MAX_LEN) -timeout=10 -dict=$(fuzz_dict) \
	        -artifact_prefix=artifacts-$$t/ corpus-$$t $(fuzz_seeds) \
	        > long-$$t.log 2>&1 ); \
	    grep -E '^#[0-9]+: .*exec/s' $(FUZZ_BUILD)/long-$$t.log | tail -n 1; \
	    if [ -n "$$(ls $(FUZZ_BUILD)/artifacts-$$t)" ]; then \
	        echo "$$t: findings in $(FUZZ_BUILD)/artifacts-$$t/"; exit 1; \
	    fi; \
	done

# Optimized so the big hostile inputs stay quick under valgrind; debug info for its reports.
memcheck:
	@command -v $(VALGRIND) >/dev/null 2>&1 || { \
	    echo "memcheck: $(VALGRIND) not found; install valgrind"; exit 1; }
	$(CMAKE) -S $(ENGINE) -B $(MEMCHECK_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	$(CMAKE) --build $(MEMCHECK_BUILD) --target engine_tests
	$(VALGRIND) --tool=memcheck --error-exitcode=1 --leak-check=full \
	    --errors-for-leak-kinds=definite --show-leak-kinds=definite --quiet \
	    $(MEMCHECK_BUILD)/engine_tests --gtest_brief=1

oracle:
	FAULTLINE_ORACLE_SEED=$(ORACLE_SEED) $(CARGO) test $(CARGO_FLAGS) -p faultline --test oracle \
	    -- --nocapture
