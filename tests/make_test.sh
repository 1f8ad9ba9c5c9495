#!/bin/sh
# SPDX-License-Identifier: MIT
# The front door's own behaviour, each where a user meets it:
#   - make help names every target the Makefile declares;
#   - each target asks for the packages it uses and no more (make run the
#     console program's compiler and CMake, make lint clang-tidy and what
#     configuring needs), as make -n shows for a build tree not made yet;
#   - the missing-packages message gives a line that works as the user is:
#     root installs, a user with sudo is told sudo, one without is told to
#     run it as root (id, sudo and apt-get are stand-ins here);
#   - make lint looks at the DOS, Windows and web programs' sources too;
#   - make clean removes build trees and make package's own files only;
#   - make bench prints no make error (a reader of cmake's list of targets
#     that stops early made cmake's make say "Broken pipe").
#   make_test.sh SOURCE_DIR BUILD_DIR
set -eu
source=$1 build=$2
mkdir -p "$build/tests"
work=$(mktemp -d "$build/tests/make test.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
front_door() { env -u MAKEFLAGS -u MAKELEVEL -u MFLAGS make --no-print-directory -C "$source" "$@"; }

# make help: every declared target but all and help itself.
front_door help >"$work/help" 2>&1 || fail "make help: $(cat "$work/help")"
sed -n 's/^\.PHONY: *//p' "$source/Makefile" | tr ' ' '\n' | grep -vx -e '' -e all -e help | sort -u >"$work/declared"
sed -n 's/^make \([^ ]*\) .*/\1/p' "$work/help" | sort -u >"$work/helped"
diff "$work/declared" "$work/helped" >&2 || fail "make help does not name each target"

# What each target asks for, in a build tree not configured yet.
asks() {
    front_door -n "$1" BUILD_DIR="$work/not configured" >"$work/dry" 2>&1 || fail "make -n $1: $(cat "$work/dry")"
    sed -n 's|^\./scripts/ensure-packages ||p' "$work/dry" | tr ' ' '\n' | grep . | sort >"$work/asked"
}
for target_packages in "run:cmake g++ make" "lint:cmake g++ make libgtest-dev clang-tidy"; do
    target=${target_packages%%:*}
    asks "$target"
    printf '%s\n' ${target_packages#*:} | sort | diff - "$work/asked" >&2 || fail "make $target asks for other packages"
done
# clang's packages by the names that follow Debian's clang, never by a
# version that another Debian release lacks (Debian 13 has no clang-14).
for target in deps lint; do
    asks "$target"
    if versioned=$(grep -E '^(clang|libclang|llvm|lld)[a-z-]*-[0-9]+(-dev)?$' "$work/asked"); then
        fail "make $target asks for clang by its version: $versioned"
    fi
done
front_door -n fuzz-build FUZZ_DIR="$work/not configured" >"$work/dry" 2>&1 || fail "make -n fuzz-build: $(cat "$work/dry")"
grep -Eq '(^|[[:space:]])CC=clang CXX=clang\+\+ cmake ' "$work/dry" || fail "make fuzz-build builds with another clang than clang: $(grep cmake "$work/dry")"

# make lint's sources: the DOS, Windows and web programs' too, each with
# the flags of its own build (a stand-in clang-tidy notes what it is given).
printf '#!/bin/sh\nprintf "%%s\\n" "$*" >>"%s"\n' "$work/tidy.args" >"$work/tidy"
chmod +x "$work/tidy"
CLANG_TIDY=$work/tidy sh "$source/scripts/lint" "$build" >"$work/lint.log" 2>&1 || fail "lint: $(cat "$work/lint.log")"
for case in COMPLEAN.COM:dos:platform/dos/program.cpp compleanno.exe:windows:platform/windows/entry.cpp \
    web/index.html:web:platform/web/entry.cpp platform:.:platform/posix/main.cpp; do
    built=${case%%:*} rest=${case#*:}
    name=${rest%%:*} file=${rest#*:}
    database=$build/lint/$name
    [ "$name" = . ] && database=$build
    [ -e "$build/$built" ] || continue
    grep -Fqx -- "-p $database --quiet $source/$file" "$work/tidy.args" ||
        fail "make lint does not look at $file with its build's flags"
done

# make lint in a tree configured and never built, as on a fresh clone:
# what the sources include that the build writes (the table of whole runs
# as text) is there by the time clang-tidy reads them.
fresh="$work/fresh tree"
if cmake -S "$source" -B "$fresh" -DCMAKE_BUILD_TYPE=Release >"$work/fresh.log" 2>&1; then
    printf '#!/bin/sh
case "$*" in *tests/run_cases.cpp*) [ -f "%s" ] || echo "no run_cases.inc" >>"%s" ;; esac
' \
        "$fresh/tests/run_cases.inc" "$work/fresh.missing" >"$work/fresh-tidy"
    chmod +x "$work/fresh-tidy"
    CLANG_TIDY=$work/fresh-tidy sh "$source/scripts/lint" "$fresh" >"$work/fresh.lint" 2>&1 ||
        fail "lint in a tree never built: $(cat "$work/fresh.lint")"
    [ ! -e "$work/fresh.missing" ] || fail "lint in a tree never built: clang-tidy found no tests/run_cases.inc"
    grep -q 'tests/run_cases.cpp' "$fresh/compile_commands.json" || fail "no tests/run_cases.cpp to lint in $fresh"
else
    fail "configuring a fresh tree: $(tail -n 20 "$work/fresh.log")"
fi

# The missing-packages message, for root, a user with sudo and one without.
tools=$work/tools
mkdir "$tools"
for tool in dpkg-query grep; do ln -s "$(command -v "$tool")" "$tools/$tool"; done
missing=compleanno-no-such-package
shell=$(command -v sh)
ensure() {
    status=0
    PATH=$1 "$shell" "$source/scripts/ensure-packages" "$missing" >"$work/ensure.out" 2>"$work/ensure.err" || status=$?
}
# As a user with PATH $1: status 1, and the line to run, $2 the packages.
as_user() {
    ensure "$1"
    [ "$status" = 1 ] || fail "ensure-packages $3 ended with $status"
    printf 'Missing packages: %s\n%s %s\n' "$missing" "$2" "$missing" | diff - "$work/ensure.err" >&2 ||
        fail "ensure-packages $3 says otherwise"
}
printf '#!/bin/sh\necho 1000\n' >"$tools/id"
mkdir "$work/sudo"
printf '#!/bin/sh\nexit 1\n' >"$work/sudo/sudo"
chmod +x "$tools/id" "$work/sudo/sudo"
as_user "$tools" "Install them, as root, with: apt-get install -y" "without sudo"
as_user "$tools:$work/sudo" "Install them with: sudo apt-get install -y" "with sudo"
printf '#!/bin/sh\necho 0\n' >"$tools/id"
printf '#!/bin/sh\necho "$*" >>"%s"\n' "$work/apt-get.args" >"$tools/apt-get"
chmod +x "$tools/apt-get"
ensure "$tools"
[ "$status" = 0 ] || fail "ensure-packages as root ended with $status: $(cat "$work/ensure.err")"
[ "$(cat "$work/ensure.out")" = "Installing: $missing" ] || fail "ensure-packages as root says: $(cat "$work/ensure.out")"
printf 'update -qq\ninstall -y -qq --no-install-recommends %s\n' "$missing" | diff - "$work/apt-get.args" >&2 ||
    fail "ensure-packages as root ran apt-get otherwise"

# make clean: a build tree goes, a directory that is none stays, and of
# the package directory only what make package wrote there.
mkdir -p "$work/clean/build" "$work/clean/other" "$work/clean/package/compleanno-1.0"
touch "$work/clean/build/CMakeCache.txt" "$work/clean/other/mine" "$work/clean/package/notes.txt" \
    "$work/clean/package/compleanno_1.0.dsc"
printf 'compleanno-1.0\ncompleanno_1.0.dsc\ncompleanno_1.0.tar.xz\n' >"$work/clean/package/.compleanno-package"
front_door clean BUILD_DIR="$work/clean/build" SANITIZE_DIR="$work/clean/other" FUZZ_DIR="$work/clean/none" \
    PACKAGE_DIR="$work/clean/package" >"$work/clean.log" 2>&1 || fail "make clean: $(cat "$work/clean.log")"
(cd "$work/clean" && find . | sort | tr '\n' ' ') >"$work/clean.left"
[ "$(cat "$work/clean.left")" = ". ./other ./other/mine ./package ./package/notes.txt " ] ||
    fail "make clean left: $(cat "$work/clean.left")"
grep -Fqx "clean: $work/clean/other is not a build tree: left as it is" "$work/clean.log" ||
    fail "make clean says: $(cat "$work/clean.log")"

# make bench, where its tools are installed (make deps does not install them).
if command -v valgrind >/dev/null && [ -x /usr/bin/time ]; then
    status=0
    front_door bench BUILD_DIR="$build" JOBS=2 >"$work/bench" 2>&1 || status=$?
    [ "$status" = 0 ] || fail "make bench ended with $status: $(tail -n 20 "$work/bench")"
    grep -E '\*\*\*|Broken pipe' "$work/bench" >&2 && fail "make bench printed make errors"
else
    echo "make bench left out: valgrind or /usr/bin/time is missing"
fi

[ "$failures" = 0 ] || exit 1
echo "make help, the packages each target asks for, the missing-packages message and make bench checked"
