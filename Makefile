# The front door; CMake does the building underneath.
BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
FUZZ_DIR ?= build-fuzz
# How long `make fuzz` runs; the bounded run of `make test` is set in
# tests/fuzz/CMakeLists.txt.
FUZZ_SECONDS ?= 600
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

# What the build and the tests need on a Debian machine.
BUILD_PACKAGES = cmake g++ make
TEST_PACKAGES = $(BUILD_PACKAGES) libgtest-dev faketime dosbox
# libFuzzer and its sanitizers come with clang's runtime libraries;
# clang-tidy is for make lint, which CI runs right after the tests.
TEST_PACKAGES += clang-14 libclang-rt-14-dev clang-tidy-14
# The error messages' test makes an Italian locale of its own with localedef.
TEST_PACKAGES += locales libc-l10n
# Configuring the build directory needs gtest, so the benchmark takes it too.
BENCH_PACKAGES = $(BUILD_PACKAGES) libgtest-dev binutils valgrind time

.PHONY: all build run test test-native test-sanitize deps clean bench dos
.PHONY: fuzz fuzz-build test-fuzz lint

all: build

$(BUILD_DIR)/CMakeCache.txt:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release

build: $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS)

# COMPLEAN.COM, the MS-DOS program, alone.
dos: $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) --target dos

run: build
	@./$(BUILD_DIR)/compleanno

deps:
	@./scripts/ensure-packages $(TEST_PACKAGES)

test: deps
	$(MAKE) test-native
	$(MAKE) test-sanitize
	$(MAKE) test-fuzz

test-native: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

$(SANITIZE_DIR)/CMakeCache.txt:
	cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=Debug -DCOMPLEANNO_SANITIZE=ON

test-sanitize: $(SANITIZE_DIR)/CMakeCache.txt
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	ASAN_OPTIONS=verify_asan_link_order=0 ctest --test-dir $(SANITIZE_DIR) --output-on-failure -j $(JOBS)

# Start-up cost and footprint beside a minimal C program; reports figures,
# never fails on one. The DOS program is built for its size when the build
# has a target for it.
bench:
	@./scripts/ensure-packages $(BENCH_PACKAGES)
	@$(MAKE) --no-print-directory $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS) --target compleanno minimal_c
	@if cmake --build $(BUILD_DIR) --target help | grep -Eq '(^|[ .])dos(:|$$)'; then \
		cmake --build $(BUILD_DIR) -j $(JOBS) --target dos || echo "bench: the DOS program did not build"; \
	fi
	@./bench/run $(BUILD_DIR)

$(FUZZ_DIR)/CMakeCache.txt:
	CC=clang-14 CXX=clang++-14 cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DCOMPLEANNO_FUZZ=ON -DCOMPLEANNO_TESTS=OFF

fuzz-build: $(FUZZ_DIR)/CMakeCache.txt
	cmake --build $(FUZZ_DIR) -j $(JOBS)

# The bounded fuzz run, through ctest.
test-fuzz: fuzz-build
	ctest --test-dir $(FUZZ_DIR) --output-on-failure

# As long as asked: make fuzz FUZZ_SECONDS=3600. New inputs are kept in
# $(FUZZ_DIR)/tests/fuzz/corpus; a failing one is written to $(FUZZ_DIR)/.
fuzz: deps fuzz-build
	./$(FUZZ_DIR)/tests/fuzz/fuzz_dialogue -max_total_time=$(FUZZ_SECONDS) -timeout=10 \
		-rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix=$(FUZZ_DIR)/ \
		$(FUZZ_DIR)/tests/fuzz/corpus tests/fuzz/corpus

# clang-tidy over the sources the native build compiles; silent when clean.
lint:
	@./scripts/ensure-packages $(TEST_PACKAGES)
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@./scripts/lint $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(FUZZ_DIR)

# Installing and packaging, like any other Unix program. DESTDIR, when set,
# is honoured by cmake --install for staged installs.
PREFIX ?= /usr/local
PACKAGE_TOOLS = dpkg-dev file
TEST_PACKAGES += groff-base $(PACKAGE_TOOLS)

.PHONY: install package

install: build
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)

package: build
	@./scripts/ensure-packages $(PACKAGE_TOOLS)
	cmake --build $(BUILD_DIR) --target package
