#!/bin/sh
# Installs the build into a fresh prefix and checks what lands there: the
# program answers, the manual page renders without a warning and quotes the
# program's own texts, the README and (when built) the DOS program are in
# place.
#   install_test.sh CMAKE BUILD_DIR SOURCE_DIR HAS_DOS
set -eu
cmake=$1 build=$2 source=$3 has_dos=$4

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log" >&2; echo "FAIL: cmake --install" >&2; exit 1; }

program=$prefix/bin/compleanno
page=$prefix/share/man/man1/compleanno.1
[ -x "$program" ] || fail "no executable $program"
cmp -s "$page" "$source/doc/compleanno.1" || fail "manual page not installed as $page"
cmp -s "$prefix/share/doc/compleanno/README.md" "$source/README.md" ||
    fail "README not installed under share/doc/compleanno"
dos_program=$prefix/share/compleanno/COMPLEAN.COM
if [ "$has_dos" = 1 ]; then
    cmp -s "$dos_program" "$build/COMPLEAN.COM" || fail "DOS program not installed as $dos_program"
elif [ -e "$dos_program" ]; then
    fail "$dos_program installed by a build that makes no DOS program"
fi
[ -x "$program" ] || exit 1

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
for device in ascii utf8; do
    groff -man -T"$device" -P-cbou "$page" 2>/dev/null | sed 's/^ *//' >"$work/page.txt"
    while IFS= read -r text; do
        grep -Fxq -- "$text" "$work/page.txt" ||
            fail "manual page on -T$device does not quote: $text"
    done <"$work/quoted"
done

[ "$failures" = 0 ] || exit 1
echo "installed into a fresh prefix and checked: program, manual page, README$([ "$has_dos" = 1 ] && echo ', DOS program')"
