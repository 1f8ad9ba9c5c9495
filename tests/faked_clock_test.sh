#!/bin/sh
# SPDX-License-Identifier: MIT
# tests/faked-clock itself: the library it preloads is the program's own
# architecture's, on a machine with libfaketime for another one beside it
# (sorted first, as arm-linux-gnueabihf is before x86_64-linux-gnu); a run
# leaves nothing in /dev/shm; and another user's stale segment under the
# run's pid neither fails it nor is removed.
#   faked_clock_test.sh BUILD_DIR
# Exits 77 (skipped) when libfaketime is missing.
set -eu
build=$1
clock=$(cd "$(dirname "$0")" && pwd)/faked-clock
sh "$clock" --forget 2024-03-01 true ||
    { echo "SKIPPED: libfaketime is missing (make deps installs faketime)"; exit 77; }
mkdir -p "$build/tests"
work=$(mktemp -d "$build/tests/faked clock \\ XXXXXX")
work=$(cd "$work" && pwd)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# The date a program of this machine reads under the faked clock.
[ "$(sh "$clock" --forget 2031-07-04 date +%F 2>&1)" = 2031-07-04 ] || fail "date is not faked"

# A second libfaketime, of a 32-bit architecture, in a directory sorted
# before this machine's: seen only by a mount namespace of this test's own.
# The copy of this machine's library with its ELF class made 32-bit is one
# that no program here can load.
own=$(for lib in /usr/lib/*/faketime/libfaketime.so.1; do
    [ -n "$(env LD_PRELOAD="$lib" true 2>&1)" ] || echo "$lib"; done | head -n 1)
if [ -z "$own" ]; then
    fail "no libfaketime of this machine's architecture"
elif unshare -m true 2>/dev/null || unshare -rm true 2>/dev/null; then
    # /usr/lib seen as a directory of links to the real one's entries, with
    # the other library beside them.
    mkdir -p "$work/real" "$work/lib/aaa-linux-gnueabihf/faketime"
    other=$work/lib/aaa-linux-gnueabihf/faketime/libfaketime.so.1
    cp "$own" "$other"
    printf '\001' | dd of="$other" bs=1 seek=4 conv=notrunc 2>/dev/null
    for entry in /usr/lib/*; do
        ln -s "$work/real/${entry#/usr/lib/}" "$work/lib/${entry#/usr/lib/}"
    done
    as_root=-m
    unshare -m true 2>/dev/null || as_root=-rm
    # shellcheck disable=SC2016
    answer=$(unshare $as_root sh -c 'mount --bind /usr/lib "$1/real" && mount --bind "$1/lib" /usr/lib &&
        ls -d /usr/lib/*/faketime/libfaketime.so.1 | head -n 1 >&2 && exec sh "$2" --forget 2031-07-04 date +%F' \
        sh "$work" "$clock" 2>"$work/err") || :
    head -n 1 "$work/err" | grep -q aaa-linux-gnueabihf || fail "the second library is not sorted first: $(cat "$work/err")"
    [ "$answer" = 2031-07-04 ] || fail "with another architecture's libfaketime beside: '$answer' $(tail -n +2 "$work/err")"
else
    echo "no mount namespace here: the choice among several libraries is not tried"
fi

# --forget: nothing of the run is left in /dev/shm. The command under the
# faked clock is a shell, which says its pid and execs the program: the
# program ends with _exit, leaving what libfaketime made under that pid.
pid=$(printf '15/06/1990\n' | sh "$clock" --forget 2039-03-01 sh -c 'echo $$ >&2; exec "$0"' \
    "$build/compleanno" 2>&1 >"$work/out" | head -n 1)
grep -q '49 anni' "$work/out" || fail "--forget: $(cat "$work/out")"
for file in "/dev/shm/faketime_shm_$pid" "/dev/shm/sem.faketime_sem_$pid"; do
    [ ! -e "$file" ] || fail "--forget left $file"
done

# Another user's stale segment under the pid a run takes. Only as root,
# which can make another user's files.
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null; then
    # Exec'd, the run keeps this shell's pid: a shared-memory segment alone
    # made libfaketime end the run with status 1.
    status=0
    out=$(printf '15/06/1990\n' | sh -c 'setpriv --reuid=nobody --regid=nogroup --clear-groups \
            touch "/dev/shm/faketime_shm_$$" || exit 99
        echo "$$" >"$1/pid"
        exec sh "$2" 2024-03-01 "$3"' sh "$work" "$clock" "$build/compleanno" 2>&1) || status=$?
    pid=$(cat "$work/pid")
    case $out in
        *"34 anni"*) [ "$status" = 106 ] || fail "a stale segment: status $status" ;;
        *) fail "a stale segment: status $status: $out" ;;
    esac
    [ "$(stat -c %U "/dev/shm/faketime_shm_$pid")" = nobody ] || fail "the stale segment changed hands"
    rm -f "/dev/shm/faketime_shm_$pid" "/dev/shm/sem.faketime_sem_$pid"

else
    echo "not root: another user's stale files are not tried"
fi

[ "$failures" = 0 ] || exit 1
echo "faked-clock: all checks passed"
