#!/bin/sh
# SPDX-License-Identifier: MIT
# The Windows zip is the same bytes from two builds of one commit made at
# different times: the staged files are packed twice, their access times
# years apart (set in the future, so that reading them does not move them)
# and their change times those of the moment, and the two zips, and the
# build's own, must be one. The build's line in SHA256SUMS must match.
#   zip_test.sh SOURCE_DIR BUILD_DIR STAGE TOP CMAKE
set -eu
source=$1 build=$2 stage=$3 top=$4 cmake=$5
mkdir -p "$build/tests"
work=$(mktemp -d "$build/tests/zip test.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

for run in 1 2; do
    mkdir "$work/$run"
    cp -R "$stage/$top" "$work/$run/"
    touch -m -d '2024-03-01 12:00:00' "$work/$run/$top"/*
    touch -a -d "203$run-01-01 12:00:00" "$work/$run/$top"/*
    env -u SOURCE_DATE_EPOCH "$cmake" -DSOURCE="$source" -DSTAGE="$work/$run" -DTOP="$top" \
        -DZIP="$work/$run.zip" -P "$source/platform/windows/zip.cmake" || fail "zip.cmake, run $run"
done
cmp "$work/1.zip" "$work/2.zip" >&2 || fail "two zips of one commit differ"
cmp "$work/1.zip" "$build/$top.zip" >&2 || fail "the build's zip differs from one packed now"
(cd "$build" && grep -F "  $top.zip" SHA256SUMS | sha256sum -c --quiet -) >&2 ||
    fail "SHA256SUMS has no right line for $top.zip"

[ "$failures" = 0 ] || exit 1
echo "$top.zip: the same bytes from two packings with other file times, and in SHA256SUMS"
