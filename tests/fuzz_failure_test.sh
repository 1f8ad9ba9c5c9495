#!/bin/sh
# SPDX-License-Identifier: MIT
# A failure of the fuzz target names a file that holds the input and the
# command that replays it: here the target built to expect another prompt,
# so that any input fails, run from a folder whose name holds a space, a
# quote and a non-ASCII letter. The file must hold the input byte for byte,
# and the command, run by sh as printed, must fail the same way again.
#   fuzz_failure_test.sh BUILD_DIR PLANTED_REPLAY
set -eu
build=$1 planted=$2
mkdir -p "$build/tests"
work=$(mktemp -d "$build/tests/fuzz failure l'età.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
cd "$work"
# A date (four bytes), the keys, the Enter, and bytes past it.
printf '\001\002\003\00415/06/1990\rrest\377' >input
status=0
"$planted" input 2>first.err || status=$?
[ "$status" != 0 ] || fail "the planted fault did not fail: $(cat first.err)"
grep -q '^fuzz_dialogue: the prompt and the echo are not what was typed$' first.err ||
    fail "no cause said: $(cat first.err)"
file=$(sed -n 's/^fuzz_dialogue: the input is in //p' first.err)
command=$(sed -n 's/^replay it with: //p' first.err)
[ -n "$file" ] || fail "no file named: $(cat first.err)"
[ -n "$command" ] || fail "no command to replay it: $(cat first.err)"
case $file in "$work"/fuzz-failure-*) ;; *) fail "the input was written elsewhere: $file" ;; esac
if [ -f "$file" ]; then
    cmp input "$file" >&2 || fail "the file does not hold the input"
else
    fail "no file $file"
fi
# The command as printed, from another folder: the same failure, and the
# same input written once more.
mkdir again && cd again
status=0
sh -c "$command" 2>second.err || status=$?
[ "$status" != 0 ] || fail "the replay passed: $(cat second.err)"
grep -q '^fuzz_dialogue: the prompt and the echo are not what was typed$' second.err ||
    fail "the replay failed otherwise: $(cat second.err)"
again=$(sed -n 's/^fuzz_dialogue: the input is in //p' second.err)
if [ -z "$again" ] || ! cmp "$work/input" "$again" >&2; then
    fail "the replay's input is not the same: $(cat second.err)"
fi
[ "$failures" = 0 ] || exit 1
echo "a fuzz failure writes its input to a file and prints the command that replays it"
