# SPDX-License-Identifier: MIT
# The front door; CMake does the building underneath.
# No "Entering directory" lines, here nor from the makes CMake runs.
MAKEFLAGS += --no-print-directory
BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
FUZZ_DIR ?= build-fuzz
# make package leaves the Debian source package, the .deb and its debug
# symbols here, built by dpkg-buildpackage from a copy of the committed tree.
PACKAGE_DIR ?= build-package
# How long `make fuzz` runs; the bounded run of `make test` is set in
# tests/fuzz/CMakeLists.txt.
FUZZ_SECONDS ?= 600
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

# What each target needs on a Debian machine. The console program: CMake,
# make and the C++ compiler. clang and lld build the web page's WebAssembly
# module and binaryen's wasm-opt shrinks it; without them the build leaves
# the page out, so make run does not ask for them.
CONSOLE_PACKAGES = cmake g++ make
WEB_PACKAGES = clang lld binaryen
BUILD_PACKAGES = $(CONSOLE_PACKAGES) $(WEB_PACKAGES)
TEST_PACKAGES = $(BUILD_PACKAGES) libgtest-dev faketime dosbox lintian
# setpriv, which ties DOSBox's life to the test that runs it.
TEST_PACKAGES += util-linux
# compleanno.exe, built by the cross compiler and tested under Wine; its zip
# made reproducible by Debian's strip-nondeterminism.
WINDOWS_PACKAGES = g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 strip-nondeterminism
TEST_PACKAGES += $(WINDOWS_PACKAGES) wine64
# libFuzzer and its sanitizers come with clang's runtime libraries. Asked
# for by the names that follow Debian's clang (clang-14 on Debian 12,
# clang-19 on Debian 13), so that the runtime and clang-tidy are of the
# clang that `clang` is.
TEST_PACKAGES += libclang-rt-dev
# make lint: clang-tidy, and what configuring the build needs (GoogleTest,
# so that the tests are linted too).
LINT_PACKAGES = $(CONSOLE_PACKAGES) libgtest-dev clang-tidy
TEST_PACKAGES += clang-tidy
# The terminal tests type at the shells people use: dash, zsh and bash.
TEST_PACKAGES += dash zsh bash
# The error messages' test makes an Italian locale of its own with localedef.
TEST_PACKAGES += locales libc-l10n
# The web page's test: Debian's Chromium driven by puppeteer-core under
# node. Where node comes with its own npm (not Debian's package), npm is
# not asked for.
TEST_PACKAGES += chromium nodejs $(if $(shell command -v npm 2>/dev/null),,npm)
# The same test in Firefox ESR, which puppeteer-core drives over WebDriver
# BiDi.
TEST_PACKAGES += firefox-esr
# The web page's start-up is measured in Chromium, driven as in its test.
BENCH_PACKAGES = $(BUILD_PACKAGES) binutils valgrind time chromium nodejs \
	$(if $(shell command -v npm 2>/dev/null),,npm)
# What dpkg-buildpackage needs beside the build's own: debian/control's
# Build-Depends.
PACKAGE_TOOLS = dpkg-dev debhelper faketime
TEST_PACKAGES += groff-base $(PACKAGE_TOOLS)
# strace, by which the package test sees what the autopkgtest runs.
TEST_PACKAGES += strace

.PHONY: all build run test test-native test-sanitize deps clean bench dos help
.PHONY: fuzz fuzz-build test-fuzz lint windows windows-zip dist web screenshot

all: build

# Each target asks for the packages it uses, then configures the build
# tree once. The directories are quoted in every recipe, so that a path
# with a space in it stays one word.
ensure = @./scripts/ensure-packages
define configure
	@if [ ! -f "$(BUILD_DIR)/CMakeCache.txt" ]; then \
		echo 'cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release'; \
		cmake -S . -B "$(BUILD_DIR)" -DCMAKE_BUILD_TYPE=Release; \
	fi
endef

help:
	@echo 'make run            build the program alone and start it'
	@echo 'make build          build everything: the program, COMPLEAN.COM, compleanno.exe, the page, the tests'
	@echo 'make test           install the test packages, run every test (normal, sanitizers, fuzzing)'
	@echo 'make test-native    the normal build'"'"'s tests only'
	@echo 'make test-sanitize  the tests under AddressSanitizer and UBSan'
	@echo 'make test-fuzz      the bounded fuzz run of make test'
	@echo 'make deps           install the packages the tests need, nothing else'
	@echo 'make dos            COMPLEAN.COM, the MS-DOS program'
	@echo 'make windows        compleanno.exe, the Windows program'
	@echo 'make windows-zip    compleanno.exe packed with its README and licence, and SHA256SUMS'
	@echo 'make web            build/web/index.html, the web page'
	@echo 'make screenshot     the README'"'"'s picture of the page'
	@echo 'make bench          start-up cost and sizes beside a minimal C program'
	@echo 'make fuzz           fuzz the dialogue for FUZZ_SECONDS (default 600)'
	@echo 'make fuzz-build     the fuzz target alone'
	@echo 'make lint           clang-tidy over every source; silent when clean'
	@echo 'make install        install into PREFIX (default /usr/local), under DESTDIR when set'
	@echo 'make install-strip  the same as make install (the program is stripped either way)'
	@echo 'make uninstall      remove what make install with the same DESTDIR and PREFIX writes'
	@echo 'make package        the Debian package, into PACKAGE_DIR (default build-package)'
	@echo 'make dist           build/compleanno-VERSION.tar.gz, the committed tree, and SHA256SUMS'
	@echo 'make clean          remove the build trees and make package'"'"'s own files'

build:
	$(ensure) $(BUILD_PACKAGES)
	$(configure)
	cmake --build "$(BUILD_DIR)" -j $(JOBS)

# COMPLEAN.COM, the MS-DOS program, alone.
dos:
	$(ensure) $(CONSOLE_PACKAGES)
	$(configure)
	cmake --build "$(BUILD_DIR)" --target dos

# compleanno.exe, the Windows program, alone; and packed with the README and
# the licence as build/compleanno-VERSION-win64.zip. The configure step runs
# again so that it finds a cross compiler installed just now.
windows windows-zip:
	$(ensure) $(CONSOLE_PACKAGES) $(WINDOWS_PACKAGES)
	@cmake -S . -B "$(BUILD_DIR)" -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build "$(BUILD_DIR)" --target $@

# The web page, build/web/index.html, alone. Configured again, so that it
# finds clang and lld installed just now.
web:
	$(ensure) $(BUILD_PACKAGES)
	@cmake -S . -B "$(BUILD_DIR)" -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build "$(BUILD_DIR)" --target web

# The README's picture of the page in the middle of a run, taken from the
# real page in headless Chromium.
screenshot: web
	@./scripts/node-modules "$(BUILD_DIR)" web
	node tests/web/play.js --screenshot web-page.png "$(BUILD_DIR)/web/index.html" \
		"$(BUILD_DIR)/node/node_modules" "$$(command -v chromium || command -v chromium-browser)" >/dev/null

# The program alone is built, not the tests, and only its compiler and
# CMake are asked for. Its status is an answer (the days left), not a
# failure: it is shown in a line of its own and make goes on as after a
# success. Ctrl-C ends the program at once; the shell then only ends the
# half-typed line, so that make's own end says nothing.
run:
	$(ensure) $(CONSOLE_PACKAGES)
	$(configure)
	@cmake --build "$(BUILD_DIR)" -j $(JOBS) --target compleanno
	@program="$(BUILD_DIR)/compleanno"; case $$program in /*) ;; *) program=./$$program ;; esac; \
	trap 'interrupted=1' INT; status=0; "$$program" || status=$$?; \
	if [ -n "$${interrupted:-}" ]; then echo; else printf '\n(stato di uscita: %s)\n' "$$status"; fi

deps:
	$(ensure) $(TEST_PACKAGES)

# Configured again after deps, so that a build directory made before the
# test packages were installed (by make build or make run) finds them now:
# GoogleTest, the cross compiler, Wine.
test: deps
	@cmake -S . -B "$(BUILD_DIR)" -DCMAKE_BUILD_TYPE=Release >/dev/null
	$(MAKE) test-native
	$(MAKE) test-sanitize
	$(MAKE) test-fuzz

# scripts/run-tests runs ctest and, on its end or on Ctrl-C, ends what the
# tests started (Wine's server and its processes among them); exec'd, so
# that make's SIGTERM reaches it. CTEST_ARGS='-L unit' runs a part.
test-native: build
	@./scripts/node-modules "$(BUILD_DIR)" web
	@./scripts/node-modules "$(BUILD_DIR)" dos-x
	@exec ./scripts/run-tests "$(BUILD_DIR)" -j $(JOBS) $(CTEST_ARGS)

test-sanitize:
	$(ensure) $(BUILD_PACKAGES)
	@if [ ! -f "$(SANITIZE_DIR)/CMakeCache.txt" ]; then \
		echo 'cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=Debug -DCOMPLEANNO_SANITIZE=ON'; \
		cmake -S . -B "$(SANITIZE_DIR)" -DCMAKE_BUILD_TYPE=Debug -DCOMPLEANNO_SANITIZE=ON; \
	fi
	@./scripts/node-modules "$(SANITIZE_DIR)" web
	cmake --build "$(SANITIZE_DIR)" -j $(JOBS)
	@ASAN_OPTIONS=verify_asan_link_order=0 exec ./scripts/run-tests "$(SANITIZE_DIR)" -j $(JOBS) $(CTEST_ARGS)

# Start-up cost and footprint beside a minimal C program; reports figures,
# never fails on one. The DOS and Windows programs and the web page are
# built for their size when the build has a target for them. The list of
# targets is read whole: a reader that stops at the first match would leave
# cmake writing into a closed pipe.
bench:
	$(ensure) $(BENCH_PACKAGES)
	$(configure)
	cmake --build "$(BUILD_DIR)" -j $(JOBS) --target compleanno minimal_c
	@targets=$$(cmake --build "$(BUILD_DIR)" --target help); \
	has() { printf '%s\n' "$$targets" | grep -E "(^|[ .])$$1(:|\$$)" >/dev/null; }; \
	if has dos; then \
		cmake --build "$(BUILD_DIR)" -j $(JOBS) --target dos || echo "bench: the DOS program did not build"; \
	fi; \
	if has windows; then \
		cmake --build "$(BUILD_DIR)" -j $(JOBS) --target windows || echo "bench: the Windows program did not build"; \
	fi; \
	if has web; then \
		cmake --build "$(BUILD_DIR)" -j $(JOBS) --target web || echo "bench: the web page did not build"; \
	fi
	@./scripts/node-modules "$(BUILD_DIR)" web
	@./bench/run "$(BUILD_DIR)"

fuzz-build:
	@if [ ! -f "$(FUZZ_DIR)/CMakeCache.txt" ]; then \
		echo 'cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCOMPLEANNO_FUZZ=ON'; \
		CC=clang CXX=clang++ cmake -S . -B "$(FUZZ_DIR)" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
			-DCOMPLEANNO_FUZZ=ON -DBUILD_TESTING=OFF -DCOMPLEANNO_DOS=OFF -DCOMPLEANNO_WEB=OFF; \
	fi
	cmake --build "$(FUZZ_DIR)" -j $(JOBS)

# The bounded fuzz run, through ctest.
test-fuzz: fuzz-build
	@echo "Fuzzing the whole dialogue for $$(sed -n 's/^COMPLEANNO_FUZZ_SECONDS:STRING=//p' \
		"$(FUZZ_DIR)/CMakeCache.txt") seconds (make fuzz runs longer)"
	@exec ./scripts/run-tests "$(FUZZ_DIR)"

# As long as asked: make fuzz FUZZ_SECONDS=3600. New inputs are kept in
# $(FUZZ_DIR)/tests/fuzz/corpus; a failing one is written to $(FUZZ_DIR)/,
# where the run starts, with the command that replays it.
fuzz: deps fuzz-build
	cd "$(FUZZ_DIR)" && ./tests/fuzz/fuzz_dialogue -max_total_time=$(FUZZ_SECONDS) -timeout=10 \
		-rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix=./ \
		tests/fuzz/corpus "$(CURDIR)/tests/fuzz/corpus"

# clang-tidy over every source the build compiles, the DOS, Windows and
# web ones with their own flags; silent when clean.
lint:
	$(ensure) $(LINT_PACKAGES)
	@cmake -S . -B "$(BUILD_DIR)" -DCMAKE_BUILD_TYPE=Release >/dev/null
	@./scripts/lint "$(BUILD_DIR)"

# The build trees, and of the package directory only what make package
# wrote there: a directory that is not a build tree is left as it is.
clean:
	@for dir in "$(BUILD_DIR)" "$(SANITIZE_DIR)" "$(FUZZ_DIR)"; do \
		if [ -f "$$dir/CMakeCache.txt" ]; then echo "rm -rf $$dir"; rm -rf "$$dir"; \
		elif [ -e "$$dir" ]; then echo "clean: $$dir is not a build tree: left as it is" >&2; fi; \
	done
	@./scripts/build-package --clean "$(PACKAGE_DIR)"

# Installing and packaging, like any other Unix program. DESTDIR, when set,
# is honoured for staged installs, by make install and make uninstall alike.
# Both reach scripts/install through the environment, as they are written.
PREFIX ?= /usr/local
export DESTDIR PREFIX

.PHONY: install install-strip uninstall package

# Only what is installed is built. Stripped, as GNU's install-strip has it;
# both names do the same.
install install-strip:
	$(ensure) $(BUILD_PACKAGES)
	$(configure)
	cmake --build "$(BUILD_DIR)" -j $(JOBS) --target installable
	@./scripts/install install "$(BUILD_DIR)"

# Removes the files that make install with the same DESTDIR and PREFIX
# writes, where they are still as it writes them; it builds them to know.
uninstall:
	$(ensure) $(BUILD_PACKAGES)
	$(configure)
	@log=$$(cmake --build "$(BUILD_DIR)" -j $(JOBS) --target installable 2>&1) || \
		{ printf '%s\n' "$$log" >&2; exit 1; }
	@./scripts/install uninstall "$(BUILD_DIR)"

# The Debian way: debian/ read by dpkg-buildpackage, from a copy of the
# committed tree (or, in a tree unpacked from make dist, of the files its
# MANIFEST lists).
package:
	$(ensure) $(BUILD_PACKAGES) $(PACKAGE_TOOLS)
	@./scripts/build-package "$(PACKAGE_DIR)" $(JOBS)

# build/compleanno-VERSION.tar.gz: the committed tree and its MANIFEST, its
# times the last commit's, so that two runs on one commit give the same
# file; and its line in SHA256SUMS beside it.
dist:
	@./scripts/dist "$(BUILD_DIR)"
