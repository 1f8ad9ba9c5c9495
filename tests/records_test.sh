#!/bin/sh
# SPDX-License-Identifier: MIT
# NEWS and debian/changelog are one record (NEWS a link to the other), in
# the format dpkg reads, its latest entry the project's version, its
# entries newest first and none dated after the commit that last wrote
# them (or after now, for changes not committed yet).
#   records_test.sh SOURCE_DIR VERSION
# Exits 77 (skipped) when dpkg-parsechangelog is missing.
set -eu
source=$1 version=$2
changelog=$source/debian/changelog
command -v dpkg-parsechangelog >/dev/null ||
    { echo "SKIPPED: dpkg-parsechangelog is missing (make deps installs dpkg-dev)"; exit 77; }
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The record is read as the C locale reads it: a caller's locale that is
# not installed would otherwise make perl warn, which the check below
# takes for dpkg-parsechangelog's own warning.
export LC_ALL=C

[ "$(readlink "$source/NEWS")" = debian/changelog ] || fail "NEWS is not a link to debian/changelog"
cmp -s "$source/NEWS" "$changelog" || fail "NEWS does not read as debian/changelog"

dpkg-parsechangelog -l "$changelog" --all --format rfc822 >"$work/entries" 2>"$work/err" ||
    fail "dpkg-parsechangelog cannot read debian/changelog: $(cat "$work/err")"
[ -s "$work/err" ] && fail "dpkg-parsechangelog warns: $(cat "$work/err")"
sed -n 's/^Version: //p' "$work/entries" >"$work/versions"
[ "$(head -n 1 "$work/versions")" = "$version" ] ||
    fail "the latest entry is $(head -n 1 "$work/versions"), the project's version $version"
dpkg-parsechangelog -l "$changelog" -S Source | grep -qx compleanno || fail "the changelog's source is not compleanno"

# The times of the entries, newest first.
sed -n 's/^ -- .*>  //p' "$changelog" | while IFS= read -r when; do
    date -d "$when" +%s || echo "bad date: $when" >&2
done >"$work/times"
[ "$(wc -l <"$work/times")" = "$(wc -l <"$work/versions")" ] || fail "an entry without a trailer line's date"
sort -rn "$work/times" | cmp -s - "$work/times" || fail "entries not newest first: $(tr '\n' ' ' <"$work/times")"

# The last commit that wrote the changelog is its release; uncommitted
# changes are judged against now.
if git -C "$source" rev-parse --verify -q HEAD >/dev/null 2>&1; then
    if git -C "$source" diff --quiet HEAD -- debian/changelog; then
        written=$(git -C "$source" log -1 --format=%ct -- debian/changelog)
    else
        written=$(date +%s)
    fi
    while IFS= read -r time; do
        [ "$time" -le "$written" ] ||
            fail "an entry dated $(date -u -d "@$time") after the commit that wrote it ($(date -u -d "@$written"))"
    done <"$work/times"
else
    echo "no git: the dates are not checked against the commits"
fi

[ "$failures" = 0 ] || exit 1
echo "NEWS is debian/changelog, at $version, its $(wc -l <"$work/times") entries in order"
