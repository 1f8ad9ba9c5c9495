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
#   - make package keeps the outputs it wrote by name and content, and
#     replaces or cleans only those, never a file another program writes
#     into its directory meanwhile, nor one changed since; a failed build
#     ends it with its status and a message (a stand-in dpkg-buildpackage);
#   - make clean removes build trees and make package's own files only;
#   - which tree is a git work tree (through a link, a worktree's .git
#     file), which files are the project's, and make dist where HEAD
#     cannot be packed;
#   - make bench prints no make error (a reader of cmake's list of targets
#     that stops early made cmake's make say "Broken pipe").
#   make_test.sh SOURCE_DIR BUILD_DIR
set -eu
source=$1 build=$2
mkdir -p "$build/tests"
work=$(mktemp -d "$build/tests/make test città.XXXXXX")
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

# make package with a stand-in dpkg-buildpackage, run in the copy as the
# real one is: it writes the outputs beside the copy, each holding the
# run's name ($STAND_IN_RUN), and a build folder in the copy; as another
# program might, it writes meanwhile.txt there too, unless
# STAND_IN_MEANWHILE is empty; it ends with STAND_IN_STATUS. The tree
# packaged is a small one from make dist: the scripts, the changelog and
# its MANIFEST.
tiny=$work/tiny
mkdir -p "$tiny/debian"
cp -R "$source/scripts" "$tiny/"
cp "$source/debian/changelog" "$tiny/debian/"
{ (cd "$tiny" && find scripts debian -type f); echo MANIFEST; } | sort >"$tiny/MANIFEST"
version=$(sed -n '1s/^compleanno (\([^)]*\)).*/\1/p' "$source/debian/changelog")
arch=$(dpkg --print-architecture)
outputs="compleanno_$version.dsc compleanno_$version.tar.xz compleanno_${version}_$arch.buildinfo
compleanno_${version}_$arch.changes compleanno_${version}_$arch.deb"
mkdir "$work/stand-in"
{
    echo '#!/bin/sh'
    echo 'v=$(sed -n "1s/^compleanno (\\([^)]*\\)).*/\\1/p" debian/changelog) a=$(dpkg --print-architecture)'
    echo 'for name in compleanno_$v.dsc compleanno_$v.tar.xz compleanno_${v}_$a.buildinfo compleanno_${v}_$a.changes \'
    echo '    compleanno_${v}_$a.deb; do echo "$STAND_IN_RUN" >"../$name"; done'
    echo 'mkdir -p obj && echo "$STAND_IN_RUN" >obj/program'
    echo '[ -z "$STAND_IN_MEANWHILE" ] || echo "another program'"'"'s" >../meanwhile.txt'
    echo 'exit "$STAND_IN_STATUS"'
} >"$work/stand-in/dpkg-buildpackage"
chmod +x "$work/stand-in/dpkg-buildpackage"
# build_package DIR RUN [STATUS [MEANWHILE]]: scripts/build-package into
# DIR; its status in $status, its output in $work/package.log.
build_package() {
    status=0
    PATH="$work/stand-in:$PATH" STAND_IN_RUN=$2 STAND_IN_STATUS=${3:-0} STAND_IN_MEANWHILE=${4-1} \
        sh "$tiny/scripts/build-package" "$1" >"$work/package.log" 2>&1 || status=$?
}
# holds DIR TEXT: each output in DIR holds TEXT.
holds() {
    for name in $outputs; do
        [ "$(cat "$1/$name" 2>/dev/null)" = "$2" ] || fail "$3: $name holds '$(cat "$1/$name" 2>/dev/null)', not '$2'"
    done
}
refused() {
    [ "$status" != 0 ] || fail "make package over $1 succeeded"
    grep -Fqx "build-package: $1 changed since make package wrote it: nothing done" "$work/package.log" ||
        fail "make package over $1 says: $(cat "$work/package.log")"
}
packages=$work/clean/package
copy=$packages/compleanno-$version
mkdir -p "$packages"
echo "the user's" >"$packages/notes.txt"
# First a run of an earlier version, whose outputs have other names: they
# stay make package's through the later runs, and make clean takes them.
sed '1s/^compleanno ([^)]*)/compleanno (0.9.0)/' "$source/debian/changelog" >"$tiny/debian/changelog"
build_package "$packages" "run 0"
[ "$status" = 0 ] && [ -f "$packages/compleanno_0.9.0.dsc" ] || fail "make package of 0.9.0: $(cat "$work/package.log")"
cp "$source/debian/changelog" "$tiny/debian/changelog"
build_package "$packages" "run 1"
[ "$status" = 0 ] || fail "make package, run 1: $(cat "$work/package.log")"
holds "$packages" "run 1" "run 1"
[ "$(cat "$packages/meanwhile.txt")" = "another program's" ] || fail "the stand-in wrote no meanwhile.txt"
build_package "$packages" "run 2"
[ "$status" = 0 ] || fail "make package, run 2, over run 1's outputs: $(cat "$work/package.log")"
holds "$packages" "run 2" "run 2"
[ "$(cat "$copy/obj/program")" = "run 2" ] || fail "run 2 did not replace run 1's copy"
# One of its outputs changed since: refused, nothing written; put back as
# it was (the same bytes), it is make package's again.
buildinfo=$packages/compleanno_${version}_$arch.buildinfo
echo "the user's own" >"$buildinfo"
build_package "$packages" "run 3"
refused "$buildinfo"
echo "run 2" >"$buildinfo"
holds "$packages" "run 2" "after the refusal"
# The copy changed since: refused the same.
echo "the user's own" >"$copy/obj/mine"
build_package "$packages" "run 3"
refused "$copy"
[ "$(cat "$copy/obj/program")" = "run 2" ] || fail "make package refused, and wrote into the copy all the same"
rm "$copy/obj/mine"
# A directory that an older make package wrote, whose record names its
# outputs with no fingerprint: refused, and make clean leaves them.
older=$work/older
mkdir "$older"
echo "an older run's" >"$older/compleanno_$version.dsc"
printf 'compleanno_%s.dsc\n' "$version" >"$older/.compleanno-package"
build_package "$older" "run 4"
[ "$status" != 0 ] && grep -Fqx "build-package: $older/compleanno_$version.dsc is named by an older make package, with no fingerprint: nothing done" \
    "$work/package.log" || fail "make package over an older record: status $status, $(cat "$work/package.log")"
front_door clean BUILD_DIR="$work/none" SANITIZE_DIR="$work/none" FUZZ_DIR="$work/none" PACKAGE_DIR="$older" \
    >"$work/older.log" 2>&1 || fail "make clean of an older record: $(cat "$work/older.log")"
grep -Fqx "clean: $older/compleanno_$version.dsc is named by an older make package, with no fingerprint: left as it is" \
    "$work/older.log" && [ "$(cat "$older/compleanno_$version.dsc")" = "an older run's" ] ||
    fail "make clean of an older record: $(cat "$work/older.log")"
# dpkg-buildpackage fails: its status, and a message.
failed=$work/clean/failed
build_package "$failed" "failed run" 3 ""
[ "$status" = 3 ] || fail "make package after dpkg-buildpackage's status 3 ended with $status"
grep -Fq "build-package: dpkg-buildpackage failed (status 3): nothing packaged" "$work/package.log" ||
    fail "make package after a failed dpkg-buildpackage says: $(cat "$work/package.log")"

# make clean: a build tree goes, a directory that is none stays, and of
# the package directory only what make package wrote there and is as it
# left it: the user's file, the one written meanwhile and one changed
# since stay, and say so. The failed run's directory, emptied, goes.
mkdir -p "$work/clean/build" "$work/clean/other"
touch "$work/clean/build/CMakeCache.txt" "$work/clean/other/mine"
changes=$packages/compleanno_${version}_$arch.changes
echo "edited" >"$changes"
front_door clean BUILD_DIR="$work/clean/build" SANITIZE_DIR="$work/clean/other" FUZZ_DIR="$work/clean/none" \
    PACKAGE_DIR="$packages" >"$work/clean.log" 2>&1 || fail "make clean: $(cat "$work/clean.log")"
front_door clean BUILD_DIR="$work/clean/none" SANITIZE_DIR="$work/clean/none" FUZZ_DIR="$work/clean/none" \
    PACKAGE_DIR="$failed" >>"$work/clean.log" 2>&1 || fail "make clean: $(cat "$work/clean.log")"
(cd "$work/clean" && find . | sort | tr '\n' ' ') >"$work/clean.left"
[ "$(cat "$work/clean.left")" = ". ./other ./other/mine ./package ./package/compleanno_${version}_$arch.changes ./package/meanwhile.txt ./package/notes.txt " ] ||
    fail "make clean left: $(cat "$work/clean.left")"
grep -Fqx "clean: $work/clean/other is not a build tree: left as it is" "$work/clean.log" ||
    fail "make clean says: $(cat "$work/clean.log")"
grep -Fqx "clean: $changes changed since make package wrote it: left as it is" "$work/clean.log" ||
    fail "make clean says of a changed output: $(cat "$work/clean.log")"

# git-tree: the top of a git work tree, however it is reached; a folder
# below one, or none, is not one. A worktree has a .git file.
repo=$work/repo
mkdir -p "$repo/sub"
git -C "$repo" init -q
echo "a file" >"$repo/sub/file"
git -C "$repo" add sub/file
git -C "$repo" -c user.name=test -c user.email=test@compleanno.example -c commit.gpgsign=false commit -q -m one
git -C "$repo" worktree add -q "$work/worktree" 2>/dev/null
ln -s "$repo" "$work/repo link"
for case in "$repo:yes" "$work/repo link:yes" "$work/worktree:yes" "$repo/sub:no" "$work/clean:no"; do
    dir=${case%:*} expected=${case##*:}
    got=no
    sh "$source/scripts/git-tree" "$dir" && got=yes
    [ "$got" = "$expected" ] || fail "git-tree $dir: $got, not $expected"
done
[ -f "$work/worktree/.git" ] || fail "the worktree has no .git file"

# project-files: git's tracked files, though a build tree lies beside them
# (b/, untracked); in a tree with no git, its MANIFEST's; in one with
# neither, a failure that says so.
mkdir "$repo/b"
echo "a build" >"$repo/b/CMakeCache.txt"
[ "$(sh "$source/scripts/project-files" "$repo")" = sub/file ] ||
    fail "project-files of a git tree: $(sh "$source/scripts/project-files" "$repo")"
unpacked=$work/unpacked
mkdir -p "$unpacked/b" "$unpacked/sub"
printf 'MANIFEST\nsub/file\n' >"$unpacked/MANIFEST"
echo "a file" >"$unpacked/sub/file"
echo "a build" >"$unpacked/b/CMakeCache.txt"
[ "$(sh "$source/scripts/project-files" "$unpacked" | tr '\n' ' ')" = "MANIFEST sub/file " ] ||
    fail "project-files of a tree from make dist: $(sh "$source/scripts/project-files" "$unpacked")"
rm "$unpacked/MANIFEST"
status=0
sh "$source/scripts/project-files" "$unpacked" >"$work/files.out" 2>"$work/files.err" || status=$?
[ "$status" != 0 ] && [ ! -s "$work/files.out" ] &&
    grep -Fqx "project-files: $unpacked is neither a git work tree nor a tree unpacked from make dist (no MANIFEST): which files are the project's is not known" \
        "$work/files.err" || fail "project-files of a tree with neither: status $status, $(cat "$work/files.err")"

# make dist where HEAD cannot be packed (a repository with no commit yet):
# a failure that says so, and no tarball.
empty=$work/empty
mkdir "$empty"
cp -R "$source/scripts" "$empty/"
cp "$source/CMakeLists.txt" "$empty/"
git -C "$empty" init -q
status=0
sh "$empty/scripts/dist" "$empty/out" >"$work/dist.log" 2>&1 || status=$?
[ "$status" != 0 ] || fail "make dist with no commit succeeded"
grep -Fqx "dist: git archive of HEAD failed: no tarball written" "$work/dist.log" ||
    fail "make dist with no commit says: $(cat "$work/dist.log")"
[ -z "$(ls -A "$empty/out")" ] || fail "make dist with no commit left: $(ls -A "$empty/out")"
# make package there, and in a tree from make dist that lacks a file its
# MANIFEST lists: failures that say so, nothing built.
mkdir "$empty/debian"
cp "$source/debian/changelog" "$empty/debian/"
for case in "$empty:git archive of HEAD failed: nothing built" \
    "$tiny:this tree lacks files that its MANIFEST lists: nothing built"; do
    tree=${case%%:*} message=${case#*:}
    [ "$tree" = "$tiny" ] && echo scripts/no-such-file >>"$tiny/MANIFEST"
    status=0
    PATH="$work/stand-in:$PATH" STAND_IN_RUN=never STAND_IN_STATUS=0 STAND_IN_MEANWHILE= \
        sh "$tree/scripts/build-package" "$work/not built" >"$work/package.log" 2>&1 || status=$?
    [ "$status" != 0 ] || fail "make package in $tree succeeded"
    grep -Fqx "build-package: $message" "$work/package.log" || fail "make package in $tree says: $(cat "$work/package.log")"
    [ -z "$(find "$work/not built" -name 'compleanno_*')" ] || fail "make package in $tree built: $(ls -A "$work/not built")"
done
# make dist where CMakeLists.txt names no version.
echo 'project(compleanno)' >"$empty/CMakeLists.txt"
status=0
sh "$empty/scripts/dist" "$empty/out" >"$work/dist.log" 2>&1 || status=$?
[ "$status" != 0 ] && grep -Fqx "dist: no version in CMakeLists.txt's project()" "$work/dist.log" ||
    fail "make dist with no version: status $status, $(cat "$work/dist.log")"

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
