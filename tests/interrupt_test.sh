#!/bin/sh
# SPDX-License-Identifier: MIT
# Ctrl-C (SIGINT to make's whole process group, as a terminal sends it) and
# SIGTERM (to make alone) during make test-native, while a Wine program of
# the tests' prefix is running: once make has ended, no process of that
# prefix is left (Wine's server and the programs it starts leave the
# process group as daemons). ctest is a stand-in here, which starts the
# Wine program and says so, and plays the Wine tests' cleanup test.
#   interrupt_test.sh SOURCE_DIR BUILD_DIR WINE64 WINESERVER WINE_PREFIX COMPLEANNO_EXE
# Exits 77 (skipped) when Wine or the tests' prefix is missing.
set -eu
source=$1 build=$2 wine=$3 wineserver=$4 prefix=$5 exe=$6
if [ ! -x "$wine" ] || [ ! -x "$wineserver" ] || [ ! -d "$prefix/drive_c" ] || [ ! -f "$exe" ]; then
    echo "SKIPPED: Wine, its tests' prefix or compleanno.exe is missing"
    exit 77
fi
mkdir -p "$build/tests"
work=$(mktemp -d "$build/tests/interrupt test.XXXXXX")
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
# The processes of the prefix: their environment names it.
of_prefix() {
    for environ in /proc/[0-9]*/environ; do
        { tr '\0' '\n' <"$environ"; } 2>/dev/null | grep -Fqx "WINEPREFIX=$prefix" && echo "${environ%/environ}"
    done
    return 0
}
# At the end, whatever happened: the session killed, the prefix's server
# ended, the status kept.
end_all() {
    status=$?
    set +e
    [ -n "${session:-}" ] && kill -KILL -"$session" 2>/dev/null
    WINEPREFIX=$prefix "$wineserver" -k 2>/dev/null
    WINEPREFIX=$prefix "$wineserver" -w
    rm -rf "$work"
    exit "$status"
}
trap end_all EXIT

cat >"$work/ctest" <<'CTEST'
#!/bin/sh
# The stand-in for ctest: $WORK/ready says when the Wine program has
# written its prompt and waits for its line.
export WINEPREFIX="$PREFIX" WINEDEBUG=-all
case "$*" in *windows_wine_server_ends*)
    "$WINESERVER" -k 2>/dev/null
    exec "$WINESERVER" -w
    ;;
esac
exec 3<>"$WORK/input"
"$WINE" "$EXE" <"$WORK/input" | { head -c 2 >/dev/null; echo started >"$WORK/ready"; cat >/dev/null; } &
wait
CTEST
chmod +x "$work/ctest"

for signal in INT TERM; do
    rm -f "$work/ready" "$work/input"
    mkfifo "$work/ready" "$work/input"
    # A command started with & has SIGINT ignored, which no shell under it
    # could undo: env gives it back its default, as on a terminal.
    env --default-signal=INT,QUIT -u MAKEFLAGS -u MAKELEVEL -u MFLAGS CTEST="$work/ctest" WORK="$work" PREFIX="$prefix" WINE="$wine" \
        WINESERVER="$wineserver" EXE="$exe" \
        setsid make --no-print-directory -C "$source" test-native BUILD_DIR="$build" JOBS=1 \
        >"$work/make.$signal.log" 2>&1 </dev/null &
    session=$!
    if ! timeout 300 sh -c 'read -r line <"$1"' sh "$work/ready"; then
        fail "SIG$signal: the Wine program did not start: $(tail -n 5 "$work/make.$signal.log")"
        break
    fi
    [ -n "$(of_prefix)" ] || fail "SIG$signal: no process of the prefix while the tests run"
    if [ "$signal" = INT ]; then kill -INT -"$session"; else kill -TERM "$session"; fi
    status=0
    wait "$session" || status=$?
    [ "$status" != 0 ] || fail "SIG$signal: make ended with 0"
    left=$(of_prefix)
    [ -z "$left" ] || fail "SIG$signal: left running after make: $(for p in $left; do tr '\0' ' ' <"$p/cmdline"; echo; done)"
    session=
done

[ "$failures" = 0 ] || exit 1
echo "make test-native stopped by SIGINT and by SIGTERM: no Wine process of the tests' prefix left"
