#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs the build into a fresh prefix with make install and checks what
# lands there: exactly the files expected, the program stripped and
# answering, the manual page gzipped, rendering without a warning and
# quoting the program's own texts, the changelog and the copyright. Then a
# staged install (DESTDIR) on top of the same prefix, and make uninstall of
# each: the staged one's takes its own files and none of the real one's,
# the real one's keeps a file changed since and the directories that were
# there before, and one that matches no install removes nothing and says
# so. make uninstall keeps no record: it also takes an install by cmake
# --install, a half-way one and two at once, and never follows a symbolic
# link out of DESTDIR. Every path holds a space, a backslash and a
# non-ASCII letter.
#   install_test.sh BUILD_DIR SOURCE_DIR VERSION HAS_DOS
# Exits 77 (skipped) when libfaketime is missing.
set -eu
build=$1 source=$2 version=$3 has_dos=$4 has_web=${5:-0}

mkdir -p "$build/tests"
work=$(mktemp -d "$build/tests/install test \\ città XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix="$work/pre fix"
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

sh "$(dirname "$0")/faked-clock" --forget 2024-03-01 true ||
    { echo "SKIPPED: libfaketime is missing (make deps installs faketime)"; exit 77; }

# The front door, as a user runs it from a shell of their own. bin/ and
# share/man/man1/ are there before the install, as on any system, and
# where the program goes lies a link to a file of another's: the install
# replaces the link and leaves that file as it was.
front_door() {
    env -u MAKEFLAGS -u MAKELEVEL -u MFLAGS \
        make --no-print-directory -C "$source" BUILD_DIR="$build" PREFIX="$prefix" JOBS=1 "$@"
}
mkdir -p "$prefix/bin" "$prefix/share/man/man1"
echo "another program" >"$work/theirs"
ln -s "$work/theirs" "$prefix/bin/compleanno"
front_door install >"$work/install.log" 2>&1 ||
    { cat "$work/install.log" >&2; echo "FAIL: make install" >&2; exit 1; }
[ "$(cat "$work/theirs")" = "another program" ] || fail "make install wrote through a link, over the file it points to"
[ -L "$prefix/bin/compleanno" ] && fail "make install left the link where the program goes"

program=$prefix/bin/compleanno
doc=$prefix/share/doc/compleanno
packed_page=$prefix/share/man/man1/compleanno.1.gz
dos_program=$prefix/share/compleanno/COMPLEAN.COM
[ -z "$(find "$build" -maxdepth 1 -name 'install-stage.*')" ] || fail "make install left its stage in the build tree"
(cd "$prefix" && find . ! -type d | sort) >"$work/files"
{
    echo ./bin/compleanno
    [ "$has_dos" = 1 ] && echo ./share/compleanno/COMPLEAN.COM
    [ "$has_web" = 1 ] && for file in index.html manifest.webmanifest sw.js icon-192.png icon-512.png; do
        echo ./share/compleanno/web/$file
    done
    echo ./share/doc/compleanno/README.md
    echo ./share/doc/compleanno/changelog.gz
    echo ./share/doc/compleanno/copyright
    echo ./share/man/man1/compleanno.1.gz
} | sort >"$work/expected_files"
diff "$work/expected_files" "$work/files" >&2 || fail "the installed files differ"
[ -x "$program" ] || exit 1

# A link to a file of the same bytes is replaced all the same: the link is
# not the install's file.
cp "$program" "$work/same program"
ln -sf "$work/same program" "$program"
front_door install >"$work/install.log" 2>&1 || fail "make install over a link: $(cat "$work/install.log")"
grep -Fqx -- "-- Installing: $program" "$work/install.log" || fail "make install over a link says: $(grep -F "$program" "$work/install.log")"
[ ! -L "$program" ] && cmp -s "$program" "$work/same program" || fail "make install kept the link to a file of the same bytes"

# Stripped of its symbols and of the compiler's .comment.
readelf -S "$program" >"$work/sections"
grep -Eq ' \.(symtab|comment) ' "$work/sections" && fail "program not stripped: $(grep -Eo ' \.(symtab|comment) ' "$work/sections")"
"$program" --version | head -n 1 >"$work/version"
[ "$(cat "$work/version")" = "compleanno $version" ] || fail "--version says: $(cat "$work/version")"
cmp -s "$doc/README.md" "$source/README.md" || fail "README not installed under share/doc/compleanno"
# The README names this version wherever it names one.
grep -Eo 'compleanno[ _][0-9]+\.[0-9]+\.[0-9]+' "$source/README.md" | sort -u >"$work/readme_versions"
printf 'compleanno %s\ncompleanno_%s\n' "$version" "$version" | diff - "$work/readme_versions" >&2 ||
    fail "README names another version than $version"
if [ "$has_dos" = 1 ]; then
    cmp -s "$dos_program" "$build/COMPLEAN.COM" || fail "DOS program not installed as $dos_program"
fi
if [ "$has_web" = 1 ]; then
    for file in index.html manifest.webmanifest sw.js icon-192.png icon-512.png; do
        cmp -s "$prefix/share/compleanno/web/$file" "$build/web/$file" ||
            fail "web app's $file not installed as share/compleanno/web/$file"
    done
fi

# gzip -9n: no name and no time in the header (flags and mtime zero).
for packed in "$packed_page" "$doc/changelog.gz"; do
    [ "$(od -An -tu1 -j3 -N5 "$packed" | tr -s ' ')" = " 0 0 0 0 0" ] ||
        fail "$packed keeps a name or a time in its gzip header"
done
page=$work/compleanno.1
gzip -dc "$packed_page" >"$page"
sed 's/@PROJECT_VERSION@/'"$version"'/' "$source/doc/compleanno.1" | cmp -s - "$page" ||
    fail "manual page is not doc/compleanno.1 with the version filled in"
grep -q '^\.TH COMPLEANNO 1 [^ ]* "compleanno '"$version"'"' "$page" || fail "manual page's header: $(grep '^\.TH' "$page")"
gzip -dc "$doc/changelog.gz" | cmp -s - "$source/NEWS" || fail "changelog.gz is not NEWS"
head -n 1 "$doc/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "copyright not in the machine-readable format"
sed -n '/^Permission/,$p' "$source/LICENSE" | sed 's/^$/./; s/^/ /' >"$work/licence"
sed -n '/^ Permission/,$p' "$doc/copyright" | cmp -s - "$work/licence" || fail "copyright does not hold the licence's text"

# Runs the installed program on 1 March 2024 with the line given on its
# standard input; leaves its output in $work/out and its status in $status.
run_installed() {
    status=0
    printf '%s\n' "$1" | sh "$(dirname "$0")/faked-clock" --forget 2024-03-01 "$program" \
        >"$work/out" 2>"$work/err" || status=$?
    [ -s "$work/err" ] && fail "standard error after '$1': $(cat "$work/err")"
    return 0
}

run_installed 15/06/1990
printf '\r\nDammi la tua data di nascita (gg/mm/aaaa): 15/06/1990\r\r\n\r\nIl tuo prossimo compleanno (34 anni) e'\'' tra 106 giorni: auguri!\r\n' \
    >"$work/expected"
cmp "$work/out" "$work/expected" >&2 || fail "installed program's answer differs"
[ "$status" = 106 ] || fail "installed program ended with $status, not 106"

# groff says nothing on success: every line on standard error is a warning.
for device in ps utf8 latin1 ascii; do
    groff -man -ww -z -T"$device" "$page" 2>"$work/groff.err" || fail "groff -T$device failed"
    [ -s "$work/groff.err" ] && fail "groff -T$device warns: $(cat "$work/groff.err")"
done

# The page quotes the answer and each rejection as the program prints them,
# on a plain terminal and on a UTF-8 one.
tr -d '\r' <"$work/out" | grep auguri >"$work/quoted"
for line in 1.1.1990 1990 1/1/2025; do
    run_installed "$line"
    # A rejection ends the output with the message and no line break.
    { tr -d '\r' <"$work/out" | tail -n 1; echo; } >>"$work/quoted"
done
# And the options' texts: the version, and the refusal of an argument.
"$program" --version >>"$work/quoted"
"$program" -x 2>>"$work/quoted" && fail "-x accepted"
for device in ascii utf8; do
    groff -man -T"$device" -P-cbou "$page" 2>/dev/null | sed 's/^ *//' >"$work/page.txt"
    while IFS= read -r text; do
        grep -Fxq -- "$text" "$work/page.txt" ||
            fail "manual page on -T$device does not quote: $text"
    done <"$work/quoted"
done

# An install that cannot write its files (bin/ a file of another's): a
# failure that names the place, the file left as it was.
blocked=$work/blocked
mkdir -p "$blocked"
echo "not a folder" >"$blocked/bin"
status=0
front_door install PREFIX="$blocked" >"$work/install.log" 2>&1 || status=$?
[ "$status" != 0 ] || fail "make install into a prefix whose bin is a file succeeded"
grep -Fq "blocked/bin" "$work/install.log" || fail "make install into a prefix whose bin is a file says: $(cat "$work/install.log")"
[ "$(cat "$blocked/bin")" = "not a folder" ] || fail "make install wrote over a file where bin/ goes"

# A staged install of the same build and prefix on top of the real one
# (DESTDIR written with a trailing slash, the uninstall's without).
# Under umask 077: the files' modes are the rules', whatever the umask.
stage="$work/st age"
(umask 077 && front_door install DESTDIR="$stage/") >"$work/install.log" 2>&1 ||
    { cat "$work/install.log" >&2; echo "FAIL: make install DESTDIR=$stage/" >&2; exit 1; }
(cd "$stage$prefix" && find . -type f -exec stat -c '%a %n' {} + | sort -k 2) >"$work/modes"
while IFS= read -r file; do
    case $file in ./bin/*) echo "755 $file" ;; *) echo "644 $file" ;; esac
done <"$work/expected_files" | diff - "$work/modes" >&2 || fail "the staged install's modes differ"
# Every directory it made 0755, as GNU install makes them, from DESTDIR
# down: another user can run the program and read the page.
find "$stage" -type d ! -perm 0755 -exec stat -c '%a %n' {} + >"$work/dir_modes"
[ -s "$work/dir_modes" ] && fail "directories of the staged install not 0755 under umask 077: $(cat "$work/dir_modes")"
(cd "$stage$prefix" && find . ! -type d | sort) | diff "$work/expected_files" - >&2 ||
    fail "the staged install's files differ"
checksums() { (cd "$1" && find . -type f -exec sha256sum {} + | sort); }
checksums "$prefix" >"$work/real_before"
# The uninstall's report against the lines in $work/expected, both sorted.
# (Not at the end of a pipe, which would count its failure in a subshell.)
expect_report() {
    sort "$work/expected" >"$work/expected_log"
    sort "$work/uninstall.log" | diff "$work/expected_log" - >&2 || fail "$1: the report differs"
}
# Each expected file under root $2, as "$1 root/file$3" (no sed: the
# paths hold a backslash).
lines() {
    while IFS= read -r file; do printf '%s %s%s%s\n' "$1" "$2" "${file#.}" "${3:-}"; done <"$work/expected_files"
}
removed_lines() { lines Removed "$1"; }

# An uninstall that matches no install: nothing removed, and it says so.
front_door uninstall DESTDIR="$work/elsewhere" >"$work/uninstall.log" 2>&1 ||
    fail "make uninstall with no install: $(cat "$work/uninstall.log")"
echo "uninstall: nothing to remove: none of the files that make install writes is in $work/elsewhere$prefix" \
    >"$work/expected"
expect_report "make uninstall with no install"

# A stage whose share/doc is a link to the real install's: the files
# reached through it are kept, and named.
linked=$work/linked
front_door install DESTDIR="$linked" >"$work/install.log" 2>&1 || fail "make install DESTDIR=$linked"
rm -rf "$linked$prefix/share/doc"
ln -s "$prefix/share/doc" "$linked$prefix/share/doc"
# And the program a link to the real one, the manual page a link to nothing.
ln -sf "$program" "$linked$prefix/bin/compleanno"
ln -sf "$work/nothing" "$linked$prefix/share/man/man1/compleanno.1.gz"
front_door uninstall DESTDIR="$linked/" >"$work/uninstall.log" 2>&1 || fail "make uninstall DESTDIR=$linked/"
{
    removed_lines "$linked$prefix" | grep -Ev '/share/doc/|/bin/|/man1/'
    lines Kept "$linked$prefix" ": reached through a symbolic link" | grep -E '/share/doc/|/bin/|/man1/'
} >"$work/expected"
expect_report "make uninstall through a link to another install"
checksums "$prefix" | diff "$work/real_before" - >&2 || fail "make uninstall followed a link into the real install"
[ -L "$linked$prefix/bin/compleanno" ] && [ -L "$linked$prefix/share/man/man1/compleanno.1.gz" ] ||
    fail "make uninstall removed a link that make install does not write"

# A stage whose share/doc is a link to a folder of another's that holds an
# empty compleanno/: the files are not there, and that folder stays,
# though make uninstall removes its own compleanno folders when emptied.
theirs="$work/their docs"
mkdir -p "$theirs/compleanno"
rm "$linked$prefix/share/doc"
front_door install DESTDIR="$linked" >"$work/install.log" 2>&1 || fail "make install DESTDIR=$linked, again"
rm -rf "$linked$prefix/share/doc"
ln -s "$theirs" "$linked$prefix/share/doc"
front_door uninstall DESTDIR="$linked" >"$work/uninstall.log" 2>&1 || fail "make uninstall DESTDIR=$linked, again"
removed_lines "$linked$prefix" | grep -Ev '/share/doc/' >"$work/expected"
expect_report "make uninstall through a link to a folder of another's"
[ -d "$theirs/compleanno" ] || fail "make uninstall removed a folder reached through a link"

# DESTDIR+PREFIX itself reached through a link below DESTDIR, into the real
# install: refused, nothing removed.
through=$work/through
top=${prefix#/}
top=${top%%/*}
mkdir -p "$through"
ln -s "/$top" "$through/$top"
status=0
front_door uninstall DESTDIR="$through" >"$work/uninstall.log" 2>&1 || status=$?
[ "$status" != 0 ] || fail "make uninstall through a linked DESTDIR+PREFIX succeeded"
grep -Fqx "uninstall: $through/$top is a symbolic link: DESTDIR+PREFIX leads out of DESTDIR; nothing removed" \
    "$work/uninstall.log" || fail "make uninstall through a linked DESTDIR+PREFIX says: $(cat "$work/uninstall.log")"
checksums "$prefix" | diff "$work/real_before" - >&2 || fail "make uninstall removed through a linked DESTDIR+PREFIX"

# The staged install's uninstall: its files, named, and its own directories;
# the real install as it was.
front_door uninstall DESTDIR="$stage" >"$work/uninstall.log" 2>&1 || fail "make uninstall DESTDIR=$stage: $(cat "$work/uninstall.log")"
removed_lines "$stage$prefix" >"$work/expected"
expect_report "make uninstall DESTDIR=$stage"
left=$(cd "$stage$prefix" && find . -name '*compleanno*' -o -type f)
[ -z "$left" ] || fail "left after make uninstall DESTDIR=$stage: $left"
checksums "$prefix" | diff "$work/real_before" - >&2 || fail "make uninstall DESTDIR=$stage touched the real install"

# PREFIX inside DESTDIR: the staged install below it is another one.
inner=$work/outer/usr
front_door install PREFIX="$inner" >"$work/install.log" 2>&1 || fail "make install PREFIX=$inner"
front_door install DESTDIR="$work/outer" PREFIX="$inner" >"$work/install.log" 2>&1 ||
    fail "make install DESTDIR=$work/outer PREFIX=$inner"
front_door uninstall DESTDIR="$work/outer" PREFIX="$inner" >"$work/uninstall.log" 2>&1 ||
    fail "make uninstall DESTDIR=$work/outer PREFIX=$inner"
removed_lines "$work/outer$inner" >"$work/expected"
expect_report "make uninstall with PREFIX inside DESTDIR"
(cd "$inner" && find . ! -type d | sort) | diff "$work/expected_files" - >&2 ||
    fail "make uninstall of the staged install removed the one at its DESTDIR's PREFIX"

# No record is needed: an install by cmake --install, half of which is
# gone, and two installs at once, each uninstalled whole.
cmake --install "$build" --prefix "$inner" --strip >"$work/install.log" 2>&1 || fail "cmake --install --prefix $inner"
rm "$inner/bin/compleanno"
front_door uninstall PREFIX="$inner" >"$work/uninstall.log" 2>&1 || fail "make uninstall after cmake --install"
removed_lines "$inner" | grep -v /bin/compleanno >"$work/expected"
expect_report "make uninstall after cmake --install, half gone"
together=$work/together
for run in 1 2; do
    (cd "$source" && DESTDIR=$together PREFIX=$prefix sh scripts/install install "$build" >"$work/together.$run" 2>&1) &
done
wait
front_door uninstall DESTDIR="$together" >"$work/uninstall.log" 2>&1 || fail "make uninstall after two installs at once"
removed_lines "$together$prefix" >"$work/expected"
expect_report "make uninstall after two installs at once"

# From another clone of the same sources, with a build tree of its own as
# make install makes it (Release): the same files, all removed. Only where
# this build is one too: a Debug or sanitized program is another program.
# (The clone's folder holds no backslash: CMake cannot build from one.)
# And only where the project's files are known (from git, or from make
# dist's MANIFEST): a build tree in the source, of any name (this one,
# which holds the clone, among them), is no part of them.
if ! sh "$source/scripts/project-files" "$source" >"$work/project files" 2>"$work/project files.err"; then
    echo "make uninstall from another clone left out: $(cat "$work/project files.err")"
elif grep -qx 'CMAKE_BUILD_TYPE:STRING=Release' "$build/CMakeCache.txt" &&
    ! grep -qx 'COMPLEANNO_SANITIZE:BOOL=ON' "$build/CMakeCache.txt"; then
    other=$(mktemp -d "$build/tests/other clone città.XXXXXX")
    trap 'rm -rf "$work" "$other"' EXIT
    (cd "$source" && tar -c -f "$work/tree.tar" --verbatim-files-from -T "$work/project files") &&
        tar -x -C "$other" -f "$work/tree.tar" || fail "the copy of $source"
    rm -f "$work/tree.tar"
    elsewhere="$work/from another clone"
    front_door install PREFIX="$elsewhere" >"$work/install.log" 2>&1 || fail "make install PREFIX=$elsewhere"
    env -u MAKEFLAGS -u MAKELEVEL -u MFLAGS make --no-print-directory -C "$other" uninstall PREFIX="$elsewhere" \
        JOBS=2 >"$work/uninstall.log" 2>&1 || fail "make uninstall from another clone: $(tail -n 5 "$work/uninstall.log")"
    grep -v '^-- \|^cmake \|^\[' "$work/uninstall.log" >"$work/uninstall.report" || true
    mv "$work/uninstall.report" "$work/uninstall.log"
    removed_lines "$elsewhere" >"$work/expected"
    expect_report "make uninstall from another clone"
else
    echo "not a Release build: make uninstall from another clone left out"
fi

# The real install's, with one of its files changed since: that one is kept;
# the directories that were there before stay.
echo "edited by hand" >>"$doc/README.md"
front_door uninstall >"$work/uninstall.log" 2>&1 || fail "make uninstall: $(cat "$work/uninstall.log")"
{
    removed_lines "$prefix" | grep -v README.md
    echo "Kept $doc/README.md: not what make install writes"
} >"$work/expected"
expect_report "make uninstall"
left=$(cd "$prefix" && find . -name '*compleanno*' -o -type f | sort | tr '\n' ' ')
[ "$left" = "./share/doc/compleanno ./share/doc/compleanno/README.md " ] || fail "left after make uninstall: $left"
[ -d "$prefix/bin" ] && [ -d "$prefix/share/man/man1" ] || fail "make uninstall removed bin/ or share/man/man1/"

# And again: nothing left to remove but the changed file, kept again.
front_door uninstall >"$work/uninstall.log" 2>&1 || fail "make uninstall, again: $(cat "$work/uninstall.log")"
{
    echo "Kept $doc/README.md: not what make install writes"
    echo "uninstall: nothing to remove: none of the files that make install writes is in $prefix"
} >"$work/expected"
expect_report "make uninstall, again"
[ -f "$doc/README.md" ] || fail "make uninstall, again, removed the changed README"
[ -z "$(find "$build" -maxdepth 1 -name 'install-stage.*')" ] || fail "make uninstall left its stage in the build tree"

[ "$failures" = 0 ] || exit 1
echo "installed into a fresh prefix and checked: program, manual page, README, changelog, copyright$([ "$has_dos" = 1 ] && echo ', DOS program')$([ "$has_web" = 1 ] && echo ', web page'); a staged install beside it; each uninstalled"
