# The front door; CMake does the building underneath.
BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

# What the build and the tests need on a Debian machine.
BUILD_PACKAGES = cmake g++ make
TEST_PACKAGES = $(BUILD_PACKAGES) libgtest-dev faketime dosbox

.PHONY: all build run test test-native test-sanitize deps clean dos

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

test-native: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

$(SANITIZE_DIR)/CMakeCache.txt:
	cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=Debug -DCOMPLEANNO_SANITIZE=ON

test-sanitize: $(SANITIZE_DIR)/CMakeCache.txt
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	ASAN_OPTIONS=verify_asan_link_order=0 ctest --test-dir $(SANITIZE_DIR) --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR)
