#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs the build into a fresh prefix with make install and checks what
# lands there: exactly the files expected, the program stripped and
# answering, the manual page gzipped, rendering without a warning and
# quoting the program's own texts, the changelog and the copyright. Then a
# staged install (DESTDIR) on top of the same prefix, and make uninstall of
# each: the staged one's takes its own files and none of the real one's,
# the real one's keeps a file changed since, and one that matches no
# install removes nothing and says so.
#   install_test.sh BUILD_DIR SOURCE_DIR VERSION HAS_DOS
# Exits 77 (skipped) when libfaketime is missing.
set -eu
build=$1 source=$2 version=$3 has_dos=$4 has_web=${5:-0}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

sh "$(dirname "$0")/faked-clock" --forget 2024-03-01 true ||
    { echo "SKIPPED: libfaketime is missing (make deps installs faketime)"; exit 77; }

# The front door's install, with its records of what it installed kept
# here rather than in the build tree.
records=$work/records
front_door() {
    make --no-print-directory -C "$source" BUILD_DIR="$build" PREFIX="$prefix" INSTALL_RECORDS="$records" \
        JOBS=1 "$@"
}
front_door install >"$work/install.log" 2>&1 ||
    { cat "$work/install.log" >&2; echo "FAIL: make install" >&2; exit 1; }

program=$prefix/bin/compleanno
doc=$prefix/share/doc/compleanno
packed_page=$prefix/share/man/man1/compleanno.1.gz
dos_program=$prefix/share/compleanno/COMPLEAN.COM
(cd "$prefix" && find . ! -type d | sort) >"$work/files"
{
    echo ./bin/compleanno
    [ "$has_dos" = 1 ] && echo ./share/compleanno/COMPLEAN.COM
    [ "$has_web" = 1 ] && echo ./share/compleanno/web/index.html
    echo ./share/doc/compleanno/README.md
    echo ./share/doc/compleanno/changelog.gz
    echo ./share/doc/compleanno/copyright
    echo ./share/man/man1/compleanno.1.gz
} | sort >"$work/expected_files"
diff "$work/expected_files" "$work/files" >&2 || fail "the installed files differ"
[ -x "$program" ] || exit 1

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
    cmp -s "$prefix/share/compleanno/web/index.html" "$build/web/index.html" ||
        fail "web page not installed as share/compleanno/web/index.html"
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

# A staged install of the same build and prefix on top of the real one
# (DESTDIR written with a trailing slash, the uninstall's without).
stage=$work/stage
front_door install DESTDIR="$stage/" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log" >&2; echo "FAIL: make install DESTDIR=$stage/" >&2; exit 1; }
(cd "$stage$prefix" && find . ! -type d | sort) | diff "$work/expected_files" - >&2 ||
    fail "the staged install's files differ"
ls "$records" >"$work/records_list"
[ "$(wc -l <"$work/records_list")" = 2 ] || fail "not one record for each install: $(cat "$work/records_list")"
(cd "$records" && cat -- *) >"$work/records_before"
checksums() { (cd "$prefix" && find . -type f -exec sha256sum {} + | sort); }
checksums >"$work/real_before"

# An uninstall that matches no install: nothing removed, the records kept.
front_door uninstall DESTDIR="$work/elsewhere" >"$work/uninstall.log" 2>&1 ||
    fail "make uninstall with no install: $(cat "$work/uninstall.log")"
grep -q '^uninstall: nothing to remove' "$work/uninstall.log" ||
    fail "make uninstall with no install says: $(cat "$work/uninstall.log")"
grep -q '^Removed' "$work/uninstall.log" && fail "make uninstall with no install removed: $(cat "$work/uninstall.log")"
(cd "$records" && cat -- *) | cmp -s - "$work/records_before" || fail "make uninstall changed records it did not match"

# The staged install's uninstall: its files, named, and its own directories;
# the real install as it was.
front_door uninstall DESTDIR="$stage" >"$work/uninstall.log" 2>&1 || fail "make uninstall DESTDIR=$stage: $(cat "$work/uninstall.log")"
sed "s|^\.|Removed $stage$prefix|" "$work/expected_files" | sort >"$work/expected_log"
sort "$work/uninstall.log" | diff "$work/expected_log" - >&2 || fail "make uninstall DESTDIR=$stage's report differs"
left=$(cd "$stage$prefix" && find . -name '*compleanno*' -o -type f)
[ -z "$left" ] || fail "left after make uninstall DESTDIR=$stage: $left"
checksums | diff "$work/real_before" - >&2 || fail "make uninstall DESTDIR=$stage touched the real install"

# The real install's, with one of its files changed since: that one is kept.
echo "edited by hand" >>"$doc/README.md"
front_door uninstall >"$work/uninstall.log" 2>&1 || fail "make uninstall: $(cat "$work/uninstall.log")"
{
    grep -v README.md "$work/expected_files" | sed "s|^\.|Removed $prefix|"
    echo "Kept $doc/README.md: changed since make install wrote it"
} | sort >"$work/expected_log"
sort "$work/uninstall.log" | diff "$work/expected_log" - >&2 || fail "make uninstall's report differs"
left=$(cd "$prefix" && find . -name '*compleanno*' -o -type f | sort | tr '\n' ' ')
[ "$left" = "./share/doc/compleanno ./share/doc/compleanno/README.md " ] || fail "left after make uninstall: $left"
[ -e "$records" ] && fail "records left after both uninstalls: $(ls "$records")"

# And again: nothing left to remove, and it says so.
front_door uninstall >"$work/uninstall.log" 2>&1 || fail "make uninstall, again: $(cat "$work/uninstall.log")"
grep -q '^uninstall: nothing to remove' "$work/uninstall.log" ||
    fail "make uninstall, again, says: $(cat "$work/uninstall.log")"
[ -f "$doc/README.md" ] || fail "make uninstall, again, removed the changed README"

[ "$failures" = 0 ] || exit 1
echo "installed into a fresh prefix and checked: program, manual page, README, changelog, copyright$([ "$has_dos" = 1 ] && echo ', DOS program')$([ "$has_web" = 1 ] && echo ', web page'); a staged install beside it; each uninstalled"
