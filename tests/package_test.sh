#!/bin/sh
# SPDX-License-Identifier: MIT
# make package and make dist as a packager runs them, each into a scratch
# directory, and the Debian package checked as dpkg and lintian see it:
#   0. make package into a directory where one of its names is taken by a
#      file of the user's: refused, nothing written;
#   1. make package from git, through a symbolic link to the checkout, into
#      a directory that holds files of the user's, under umask 077: those
#      files kept, the source package the committed tree, the fields, the files with
#      their owners and modes, dpkg-buildflags' flags as they come, the
#      check run, the program stripped into the -dbgsym package, every time
#      clamped to the changelog's date, lintian on the .changes silent;
#   2. make dist twice (the same bytes, the committed tree, the commit's
#      times, its line in SHA256SUMS), and through the link, then make
#      package in the unpacked tarball, no .git, under umask 022: the same
#      .deb and -dbgsym as from git;
#   3. there again with DEB_BUILD_OPTIONS=noopt nostrip nocheck, into the
#      same directory: its earlier outputs replaced, the user's file kept;
#      -O0, the program unstripped and no -dbgsym, the check not run.
# The tools' output is read in the C locale.
# In a tree with no .git (unpacked from make dist), 1 and 3 are built from
# the tree itself and 2 is left out.
#   package_test.sh SOURCE_DIR VERSION HAS_DOS
# Exits 77 (skipped) when a packaging tool or libfaketime is missing.
set -eu
source=$1 version=$2 has_dos=$3 has_web=${4:-0}
LC_ALL=C
export LC_ALL

for tool in dpkg-buildpackage dh lintian; do
    command -v "$tool" >/dev/null ||
        { echo "SKIPPED: $tool is missing (make deps installs it)"; exit 77; }
done
sh "$(dirname "$0")/faked-clock" --forget 2024-03-01 true ||
    { echo "SKIPPED: libfaketime is missing (make deps installs faketime)"; exit 77; }
has_git=
[ "$(git -C "$source" rev-parse --show-toplevel 2>/dev/null)" = "$(cd "$source" && pwd)" ] && has_git=1

work=$(mktemp -d "${TMPDIR:-/tmp}/package test.XXXXXX")
trap 'rm -rf "$work"' EXIT
# lintian leaves files of its own in the temporary directory: this one.
TMPDIR=$work/tmp
export TMPDIR
mkdir "$TMPDIR"
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
arch=$(dpkg --print-architecture)
deb_name=compleanno_${version}_$arch.deb
dbgsym_name=compleanno-dbgsym_${version}_$arch.deb

# make TREE PACKAGE_DIR UMASK [VAR=VALUE...]: make package in TREE, as a
# user runs it from a shell of their own, its log in PACKAGE_DIR.log.
package() {
    tree=$1 out=$2 mask=$3
    shift 3
    if ! (umask "$mask" && env -u MAKEFLAGS -u MAKELEVEL -u MFLAGS -u DEB_BUILD_OPTIONS "$@" \
        make --no-print-directory -C "$tree" package PACKAGE_DIR="$out" JOBS=2) >"$out.log" 2>&1; then
        tail -n 40 "$out.log" >&2
        echo "FAIL: make package in $tree ($*)" >&2
        exit 1
    fi
}

# The compile lines of the program's own sources, from a verbose build log.
compile_lines() {
    grep -E '^/usr/bin/c\+\+ .* -c "?/.*/(platform/posix|dialogue)/[a-z_]+\.cpp"?$' "$1" || true
}

# --- 1. From git, through a link, into a directory of the user's, under umask 077 ---
[ -n "$has_git" ] && git -C "$source" status --porcelain >"$work/status.before"
link=$work/link
ln -s "$source" "$link"
from_git=$work/out
mkdir "$from_git"
echo "the user's notes" >"$from_git/notes.txt"
echo "an older package" >"$from_git/compleanno_0.9.0_$arch.deb"
(cd "$from_git" && sha256sum notes.txt "compleanno_0.9.0_$arch.deb") >"$work/users_files"
users_files_kept() { (cd "$from_git" && sha256sum -c --quiet "$work/users_files") >&2 || fail "$1 lost the user's files"; }
package "$link" "$from_git" 077
users_files_kept "make package"
if [ -n "$has_git" ]; then
    git -C "$source" status --porcelain | diff "$work/status.before" - >&2 ||
        fail "make package changed the source tree"
fi
deb=$from_git/$deb_name
for file in "$deb" "$from_git/$dbgsym_name" "$from_git/compleanno_$version.dsc" \
    "$from_git/compleanno_$version.tar.xz" "$from_git/compleanno_${version}_$arch.changes"; do
    [ -f "$file" ] || fail "make package left no $(basename "$file")"
done
[ -f "$deb" ] || exit 1
# Nothing of the build outside the package directory.
[ -z "$(find "$work" -mindepth 1 -maxdepth 1 ! -name out ! -name out.log ! -name status.before ! -name link ! -name users_files ! -name tmp)" ] ||
    fail "make package wrote outside its directory: $(ls "$work")"

# The source package is the committed tree, though the checkout was
# reached through a link.
if [ -n "$has_git" ]; then
    git -C "$source" ls-tree -r --name-only HEAD | sort >"$work/committed"
    # dpkg-source leaves git's own files out.
    grep -Ev '(^|/)\.git' "$work/committed" >"$work/committed_source"
    tar -tJf "$from_git/compleanno_$version.tar.xz" | sed "s|^compleanno-$version/||" | grep -v '/$' | grep . |
        sort | diff "$work/committed_source" - >&2 || fail "the source package is not the committed tree"
fi

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = compleanno ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = utils ] || fail "Section: $(field Section)"
field Maintainer | grep -Eq '^[^<]+ <[^@>]+@[^>]+>$' || fail "Maintainer: $(field Maintainer)"
field Depends | grep -Eq '^libc6 \(>= [0-9.]+\)$' || fail "Depends: $(field Depends)"
field Description | awk 'length > 80 { print "FAIL: description line too long: " $0; bad = 1 }
    END { if (NR < 3) { print "FAIL: description of " NR " lines"; bad = 1 } exit bad }' >&2 ||
    failures=$((failures + 1))

# Every entry owned by root; directories 0755, files 0644, the program
# 0755, whatever the umask; exactly these files.
dpkg-deb -c "$deb" >"$work/contents"
awk '$2 != "root/root" { print "FAIL: not owned by root: " $0; bad = 1 }
    /^d/ && $1 != "drwxr-xr-x" { print "FAIL: directory not 0755: " $0; bad = 1 }
    /^-/ && $6 == "./usr/bin/compleanno" && $1 != "-rwxr-xr-x" { print "FAIL: program not 0755: " $0; bad = 1 }
    /^-/ && $6 != "./usr/bin/compleanno" && $1 != "-rw-r--r--" { print "FAIL: file not 0644: " $0; bad = 1 }
    END { exit bad }' "$work/contents" >&2 || failures=$((failures + 1))
awk '$1 !~ /^d/ { print $6 }' "$work/contents" | sort >"$work/files"
{
    echo ./usr/bin/compleanno
    [ "$has_dos" = 1 ] && echo ./usr/share/compleanno/COMPLEAN.COM
    [ "$has_web" = 1 ] && for file in index.html manifest.webmanifest sw.js icon-192.png icon-512.png; do
        echo ./usr/share/compleanno/web/$file
    done
    # dh_compress packs a document over 4 KiB, as Debian's policy asks.
    echo ./usr/share/doc/compleanno/README.md.gz
    echo ./usr/share/doc/compleanno/changelog.gz
    echo ./usr/share/doc/compleanno/copyright
    echo ./usr/share/man/man1/compleanno.1.gz
} | sort >"$work/expected_files"
diff "$work/expected_files" "$work/files" >&2 || fail "the package's files differ"

# Every time clamped to the changelog's date (dpkg-buildpackage's
# SOURCE_DATE_EPOCH), none later.
epoch=$(date -d "$(sed -n 's/^ -- .*>  //p' "$source/debian/changelog" | head -n 1)" +%s)
dpkg-deb --fsys-tarfile "$deb" | tar -t -v --full-time -f - | while read -r _ _ _ day time _; do
    when=$(TZ=UTC date -d "$day $time" +%s)
    [ "$when" -le "$epoch" ] || echo "$day $time"
done >"$work/late"
[ -s "$work/late" ] && fail "entries dated after the changelog: $(sort -u "$work/late" | head -n 3)"

# dpkg-buildflags' flags as they come, -O2 last: no build type's -O after
# them. The expected flags are asked in the copy, for its -ffile-prefix-map.
log=$from_git.log
copy=$from_git/compleanno-$version
expected_flags=$(cd "$copy" && DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CXXFLAGS)
expected_cppflags=$(cd "$copy" && DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CPPFLAGS)
compile_lines "$log" >"$work/compiles"
[ "$(wc -l <"$work/compiles")" -ge 4 ] || fail "the build log shows $(wc -l <"$work/compiles") of the program's compile lines"
while IFS= read -r line; do
    case $line in *" $expected_flags "*) ;; *) fail "CXXFLAGS not as dpkg-buildflags gives them: $line" ;; esac
    case $line in *" $expected_cppflags "*) ;; *) fail "CPPFLAGS missing: $line" ;; esac
    last=$(printf '%s\n' "$line" | grep -Eo '(^| )-O[^ ]*' | tail -n 1 | tr -d ' ')
    [ "$last" = -O2 ] || fail "the last optimisation flag is '$last', not -O2: $line"
done <"$work/compiles"
grep -E '^/usr/bin/cc .* -o compleanno ' "$log" | grep -q -- '-Wl,-z,now' || fail "the program is not linked with dpkg-buildflags' LDFLAGS"
# The check ran, on the program just built.
grep -q '^answers: .* as expected$' "$log" || fail "the package build ran no check"

# Stripped, its debug information in the -dbgsym package under its build-id.
dpkg-deb -x "$deb" "$work/root"
program=$work/root/usr/bin/compleanno
readelf -S "$program" | grep -Eq ' \.(symtab|comment|debug_info) ' && fail "the packaged program is not stripped"
readelf -d "$program" | grep -Eq 'BIND_NOW|FLAGS.*NOW' || fail "the packaged program is not linked with bind now"
build_id=$(readelf -n "$program" | sed -n 's/.*Build ID: //p')
dpkg-deb -c "$from_git/$dbgsym_name" >"$work/dbgsym_contents" 2>&1 || true
grep -q "/usr/lib/debug/.build-id/$(printf '%s' "$build_id" | cut -c1-2)/$(printf '%s' "$build_id" | cut -c3-).debug" "$work/dbgsym_contents" ||
    fail "no debug file for build-id $build_id in the -dbgsym package"

# The autopkgtest's runs, on the program as the package installs it.
COMPLEANNO=$program sh "$source/debian/tests/answers" >&2 || fail "the packaged program's answers differ"

# lintian, as Debian's archive runs it, on the source and binary packages,
# under the builder's umask: any error or warning fails. The informational
# tags are shown, not counted.
lintian_status=0
(umask 077 && lintian --fail-on error,warning --display-info "$from_git/compleanno_${version}_$arch.changes") \
    >"$work/lintian" 2>"$work/lintian.err" || lintian_status=$?
if grep -E '^[EW]: ' "$work/lintian" >&2; then
    fail "lintian reports errors or warnings"
elif [ "$lintian_status" != 0 ]; then
    cat "$work/lintian" "$work/lintian.err" >&2
    fail "lintian did not run through (status $lintian_status)"
fi
grep -E '^I: ' "$work/lintian" || true

# A directory where one of the package's names is taken by a file that no
# make package wrote: refused before anything is written.
taken=$work/taken
mkdir "$taken"
echo "mine" >"$taken/compleanno_$version.dsc"
status=0
env -u MAKEFLAGS -u MAKELEVEL make --no-print-directory -C "$source" package PACKAGE_DIR="$taken" \
    >"$work/taken.log" 2>&1 || status=$?
[ "$status" != 0 ] || fail "make package into a directory with a taken name succeeded"
grep -Fq "build-package: $taken/compleanno_$version.dsc is there and make package did not write it: nothing done" \
    "$work/taken.log" || fail "make package into a directory with a taken name says: $(cat "$work/taken.log")"
[ "$(ls -A "$taken")" = "compleanno_$version.dsc" ] && [ "$(cat "$taken/compleanno_$version.dsc")" = mine ] ||
    fail "make package wrote into a directory with a taken name: $(ls -A "$taken")"

mkdir "$work/saved"
cp "$deb" "$from_git/$dbgsym_name" "$work/saved/"

# --- 2. make dist, and the package from the unpacked tarball ---
if [ -n "$has_git" ]; then
    tarball=$work/dist/compleanno-$version.tar.gz
    env -u MAKEFLAGS -u MAKELEVEL make --no-print-directory -C "$source" dist BUILD_DIR="$work/dist" >"$work/dist.log" 2>&1 ||
        { cat "$work/dist.log" >&2; echo "FAIL: make dist" >&2; exit 1; }
    cp "$tarball" "$work/first.tar.gz"
    env -u MAKEFLAGS -u MAKELEVEL make --no-print-directory -C "$source" dist BUILD_DIR="$work/dist" >"$work/dist.log" 2>&1 ||
        { cat "$work/dist.log" >&2; echo "FAIL: make dist, again" >&2; exit 1; }
    cmp "$work/first.tar.gz" "$tarball" >&2 || fail "two runs of make dist differ"
    (cd "$work/dist" && sha256sum -c --quiet SHA256SUMS) >&2 || fail "SHA256SUMS does not match the tarball"
    [ "$(wc -l <"$work/dist/SHA256SUMS")" = 1 ] || fail "SHA256SUMS: $(cat "$work/dist/SHA256SUMS")"
    env -u MAKEFLAGS -u MAKELEVEL make --no-print-directory -C "$link" dist BUILD_DIR="$work/dist-link" \
        >"$work/dist.log" 2>&1 || fail "make dist through a link: $(cat "$work/dist.log")"
    cmp "$tarball" "$work/dist-link/compleanno-$version.tar.gz" >&2 || fail "make dist through a link differs"
    [ "$(od -An -tu1 -j4 -N4 "$tarball" | tr -s ' ')" = " 0 0 0 0" ] || fail "the tarball's gzip header keeps a time"
    # Exactly the committed tree, under compleanno-VERSION/, each entry with
    # the last commit's time.
    tar -tzf "$tarball" | sed "s|^compleanno-$version/||" | grep -v '/$' | grep . | sort >"$work/packed"
    diff "$work/committed" "$work/packed" >&2 || fail "the tarball is not the committed tree"
    tar -tv -zf "$tarball" | awk '$1 !~ /^(-rw-r--r--|-rwxr-xr-x|drwxr-xr-x|lrwxrwxrwx)$/ { print "FAIL: tarball entry not 0644 or 0755: " $0; bad = 1 }
        END { exit bad }' >&2 || failures=$((failures + 1))
    commit_time=$(git -C "$source" log -1 --format=%ct)
    tar -tv --full-time -zf "$tarball" | while read -r _ _ _ day time _; do
        [ "$(TZ=UTC date -d "$day $time" +%s)" = "$commit_time" ] || echo "$day $time"
    done >"$work/times"
    [ -s "$work/times" ] && fail "tarball entries not at the last commit's time: $(sort -u "$work/times" | head -n 3)"

    mkdir "$work/unpacked"
    tar -xzf "$tarball" -C "$work/unpacked"
    tree=$work/unpacked/compleanno-$version
    [ -e "$tree/.git" ] && fail "the tarball holds .git"
    # Into the same directory, so that the build's path is the same
    # (dpkg-buildflags maps no path that holds a space): its own earlier
    # outputs are replaced, the user's files kept.
    package "$tree" "$from_git" 022
    users_files_kept "make package, again"
    for name in "$deb_name" "$dbgsym_name"; do
        cmp "$work/saved/$name" "$from_git/$name" >&2 2>&1 ||
            fail "$name from the tarball (umask 022) differs from the one from git (umask 077)"
    done
    # Still no .git after the build.
    if [ -e "$tree/.git" ]; then fail "make package made a .git"; fi
else
    echo "no git: make dist, and the package from its tarball, are left out"
    tree=$source
fi

# --- 3. noopt, nostrip, nocheck, into the same directory again ---
plain=$from_git
package "$tree" "$plain" 022 DEB_BUILD_OPTIONS="noopt nostrip nocheck"
users_files_kept "make package with noopt"
compile_lines "$plain.log" >"$work/compiles"
[ -s "$work/compiles" ] || fail "no compile lines in the noopt build's log"
while IFS= read -r line; do
    last=$(printf '%s\n' "$line" | grep -Eo '(^| )-O[^ ]*' | tail -n 1 | tr -d ' ')
    [ "$last" = -O0 ] || fail "noopt: the last optimisation flag is '$last', not -O0: $line"
done <"$work/compiles"
grep -q '^answers: ' "$plain.log" && fail "nocheck: the check ran all the same"
[ -f "$plain/$dbgsym_name" ] && fail "nostrip: a -dbgsym package was built"
dpkg-deb -x "$plain/$deb_name" "$work/plain-root"
readelf -S "$work/plain-root/usr/bin/compleanno" | grep -q ' \.debug_info ' ||
    fail "nostrip: the program was stripped"

[ "$failures" = 0 ] || exit 1
echo "package $deb_name checked: from $([ -n "$has_git" ] && echo "git, through a link," || echo "the tree") under umask 077,${has_git:+ from the tarball the same,} and noopt, nostrip, nocheck"
