#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds the Debian package into a scratch directory and checks it as dpkg
# will see it: the fields, the files with their owners, lintian's verdict
# (no error, no warning) and the program unpacked from it answering.
#   package_test.sh CPACK BUILD_DIR VERSION HAS_DOS
# Exits 77 (skipped) when lintian or libfaketime is missing.
set -eu
cpack=$1 build=$2 version=$3 has_dos=$4 has_web=${5:-0}

command -v lintian >/dev/null ||
    { echo "SKIPPED: lintian is missing (make deps installs it)"; exit 77; }
sh "$(dirname "$0")/faked-clock" --forget 2024-03-01 true ||
    { echo "SKIPPED: libfaketime is missing (make deps installs faketime)"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

"$cpack" --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; echo "FAIL: cpack" >&2; exit 1; }
arch=$(dpkg --print-architecture)
deb=$work/out/compleanno_${version}_$arch.deb
[ -f "$deb" ] || { ls -l "$work/out" >&2; echo "FAIL: no $deb" >&2; exit 1; }

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = compleanno ] || fail "Package: $(field Package)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = utils ] || fail "Section: $(field Section)"
field Maintainer | grep -Eq '^[^<]+ <[^@>]+@[^>]+>$' || fail "Maintainer: $(field Maintainer)"
field Depends | grep -Eq '(^|, )libc6 \(>= [0-9.]+\)' || fail "Depends: $(field Depends)"
[ -n "$(field Description)" ] || fail "no Description"

# Every entry owned by root, and exactly these files.
dpkg-deb -c "$deb" >"$work/contents"
awk '$2 != "root/root" { print "FAIL: not owned by root: " $0; bad = 1 } END { exit bad }' \
    "$work/contents" >&2 || failures=$((failures + 1))
awk '$1 !~ /^d/ { print $6 }' "$work/contents" | sort >"$work/files"
{
    echo ./usr/bin/compleanno
    [ "$has_dos" = 1 ] && echo ./usr/share/compleanno/COMPLEAN.COM
    [ "$has_web" = 1 ] && echo ./usr/share/compleanno/web/index.html
    echo ./usr/share/doc/compleanno/README.md
    echo ./usr/share/doc/compleanno/changelog.gz
    echo ./usr/share/doc/compleanno/copyright
    echo ./usr/share/man/man1/compleanno.1.gz
} | sort >"$work/expected_files"
diff "$work/expected_files" "$work/files" >&2 || fail "the package's files differ"
grep -q '^-rwxr-xr-x .* \./usr/bin/compleanno$' "$work/contents" || fail "usr/bin/compleanno not 0755"

# Description lines within 80 columns, and more than one of them.
field Description | awk 'length > 80 { print "FAIL: description line too long: " $0; bad = 1 }
    END { if (NR < 3) { print "FAIL: description of " NR " lines"; bad = 1 } exit bad }' >&2 ||
    failures=$((failures + 1))

# lintian, as Debian's archive runs it: any error or warning fails. The
# informational tags are shown, not counted.
lintian_status=0
lintian --fail-on error,warning --display-info "$deb" >"$work/lintian" 2>"$work/lintian.err" ||
    lintian_status=$?
if grep -E '^[EW]: ' "$work/lintian" >&2; then
    fail "lintian reports errors or warnings"
elif [ "$lintian_status" != 0 ]; then
    cat "$work/lintian" "$work/lintian.err" >&2
    fail "lintian did not run through (status $lintian_status)"
fi
grep -E '^I: ' "$work/lintian" || true

# The program as the package installs it.
dpkg-deb -x "$deb" "$work/root"
status=0
printf '29 2 2000' | sh "$(dirname "$0")/faked-clock" --forget 2024-03-01 "$work/root/usr/bin/compleanno" \
    >"$work/answer" 2>"$work/err" || status=$?
printf '\r\nDammi la tua data di nascita (gg/mm/aaaa): 29 2 2000\r\r\n\r\nIl tuo prossimo compleanno (25 anni) e'\'' tra 365 giorni: auguri!\r\n' \
    >"$work/expected"
cmp "$work/answer" "$work/expected" >&2 || fail "packaged program's answer differs"
[ "$status" = 109 ] || fail "packaged program ended with $status, not 109"
[ -s "$work/err" ] && fail "standard error: $(cat "$work/err")"

[ "$failures" = 0 ] || exit 1
echo "package $(basename "$deb") checked"
