#!/bin/sh
# SPDX-License-Identifier: MIT
# Ctrl-C (SIGINT to make's whole process group, as a terminal sends it) and
# SIGTERM (to make alone) during make test-native, while a Wine program of
# the tests' prefix is running: make ends without ctest going on to the
# next test, and once it has ended nothing it started is left running
# (Wine's server and the programs it starts leave the process group as
# daemons). The real ctest runs, as make test-native starts it, on a suite
# of its own in a scratch folder: its first test starts the Wine program
# and says so, the second notes that it ran, the third is the Wine tests'
# cleanup test.
#   interrupt_test.sh SOURCE_DIR BUILD_DIR WINE64 WINESERVER WINE_PREFIX COMPLEANNO_EXE
# Exits 77 (skipped) when Wine or the tests' prefix is missing.
set -eu
source=$1 build=$2 wine=$3 wineserver=$4 prefix=$5 exe=$6
if [ ! -x "$wine" ] || [ ! -x "$wineserver" ] || [ ! -d "$prefix/drive_c" ] || [ ! -f "$exe" ]; then
    echo "SKIPPED: Wine, its tests' prefix or compleanno.exe is missing"
    exit 77
fi
ctest=$(command -v ctest)
mkdir -p "$build/tests"
work=$(mktemp -d "$build/tests/interrupt città.XXXXXX")
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
# What make started, wherever it went: every process of the run carries
# this mark in its environment, and Wine's carry the prefix.
mark="COMPLEANNO_INTERRUPT_TEST=$work"
started() {
    for environ in /proc/[0-9]*/environ; do
        { tr '\0' '\n' <"$environ"; } 2>/dev/null | grep -Fqx -e "$mark" -e "WINEPREFIX=$prefix" &&
            echo "${environ%/environ}"
    done
    return 0
}
# At the end, whatever happened, this test stopped by a signal too (the
# make under it has a session of its own, which no signal to this test's
# group reaches): that make told to end, as a SIGTERM tells it, and waited
# for, so that its scripts/run-tests ends its own ctest and what the tests
# started; then whatever is left of its group killed, the prefix's server
# ended, the status kept.
end_all() {
    status=$?
    set +e
    trap '' INT TERM HUP
    if [ -n "${session:-}" ]; then
        kill -TERM "$session" 2>/dev/null
        wait "$session"
        kill -KILL -"$session" 2>/dev/null
    fi
    WINEPREFIX=$prefix "$wineserver" -k 2>/dev/null
    WINEPREFIX=$prefix "$wineserver" -w
    rm -rf "$work"
    exit "$status"
}
trap end_all EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# The suite: ctest reads it as it reads a build tree's. The Wine program is
# started in a UTF-8 locale, in which Wine reads a path that holds a
# non-ASCII letter.
suite=$work/suite
mkdir -p "$suite"
cat >"$suite/CTestTestfile.cmake" <<'SUITE'
add_test(waits "sh" "-c" "exec 3<>\"$WORK/input\"; LC_ALL=C.UTF-8 \"$WINE\" \"$EXE\" <\"$WORK/input\" | { head -c 2 >/dev/null; echo started >\"$WORK/ready\"; cat >/dev/null; }")
add_test(next "sh" "-c" "echo ran >\"$WORK/next ran\"")
set_tests_properties(next PROPERTIES DEPENDS waits)
add_test(windows_wine_server_ends "sh" "-c" "\"$WINESERVER\" -k 2>/dev/null; exec \"$WINESERVER\" -w")
set_tests_properties(windows_wine_server_ends PROPERTIES DEPENDS next)
SUITE
# ctest itself, told the scratch suite's folder in place of the build
# tree's: exec'd, so that it starts with the signals' actions that
# scripts/run-tests gives it.
cat >"$work/ctest" <<'CTEST'
#!/bin/sh
count=$# after=
for argument; do
    [ "$after" = --test-dir ] && argument=$SUITE
    set -- "$@" "$argument"
    after=$argument
done
shift "$count"
exec "$REAL_CTEST" "$@"
CTEST
chmod +x "$work/ctest"

for signal in INT TERM; do
    rm -rf "$work/ready" "$work/input" "$work/next ran" "$suite/Testing"
    mkfifo "$work/ready" "$work/input"
    # A command started with & has SIGINT ignored, which no shell under it
    # could undo: env gives it back its default, as on a terminal. Nothing
    # of the make that runs this test reaches the one it starts (a
    # CTEST_ARGS given to that make would choose among this suite's tests).
    env --default-signal=INT,QUIT -u MAKEFLAGS -u MAKELEVEL -u MFLAGS -u CTEST_ARGS "$mark" CTEST="$work/ctest" \
        REAL_CTEST="$ctest" SUITE="$suite" WORK="$work" WINEPREFIX="$prefix" WINEDEBUG=-all \
        WINE="$wine" WINESERVER="$wineserver" EXE="$exe" \
        setsid make --no-print-directory -C "$source" test-native BUILD_DIR="$build" JOBS=1 \
        >"$work/make.$signal.log" 2>&1 </dev/null &
    session=$!
    # In the background and waited for, so that a signal to this test
    # is taken at once.
    timeout 300 sh -c 'read -r line <"$1"' sh "$work/ready" &
    if ! wait "$!"; then
        fail "SIG$signal: the Wine program did not start: $(tail -n 5 "$work/make.$signal.log")"
        break
    fi
    [ -n "$(started)" ] || fail "SIG$signal: nothing of the run found while the tests run"
    if [ "$signal" = INT ]; then kill -INT -"$session"; else kill -TERM "$session"; fi
    status=0
    wait "$session" || status=$?
    [ "$status" != 0 ] || fail "SIG$signal: make ended with 0"
    [ ! -e "$work/next ran" ] || fail "SIG$signal: ctest went on to the next test: $(cat "$work/make.$signal.log")"
    left=$(started)
    [ -z "$left" ] || fail "SIG$signal: left running after make: $(for p in $left; do tr '\0' ' ' <"$p/cmdline"; echo; done)"
    session=
done

[ "$failures" = 0 ] || exit 1
echo "make test-native stopped by SIGINT and by SIGTERM: ctest went no further, nothing of the run left"
