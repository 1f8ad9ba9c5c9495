#!/bin/sh
# SPDX-License-Identifier: MIT
# The Debian package cross-built on this machine for other architectures,
# as a packager does it:
#   dpkg --add-architecture ARCH && apt-get update
#   apt-get install crossbuild-essential-ARCH libc6-dev:ARCH
#   apt-get build-dep -a ARCH -Pcross,nocheck .
#   dpkg-buildpackage -a ARCH -Pcross,nocheck
# from a copy of the tree's files. Each .deb must be of that architecture,
# its program a binary of that machine, and answer, under qemu-user with
# its clock faked past 2038, as the table says.
#   package_cross_test.sh SOURCE_DIR BUILD_DIR "ARCH TRIPLET QEMU"...
# An architecture that this machine's dpkg is not set up for is skipped,
# with the commands above; exits 77 when every one is. This test changes
# nothing of the system's: the setting up is the packager's.
set -eu
source=$1 build=$2
shift 2
clock=$(cd "$(dirname "$0")" && pwd)/faked-clock
mkdir -p "$build/tests"
# debhelper takes a backslash in the path for an escape: a blank only.
work=$(mktemp -d "$build/tests/package cross XXXXXX")
work=$(cd "$work" && pwd)
trap 'rm -rf "$work"' EXIT
failures=0 built=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
for tool in dpkg-buildpackage dpkg-checkbuilddeps git; do
    command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is missing"; exit 77; }
done
[ -d "$source/.git" ] || [ -f "$source/.git" ] || { echo "SKIPPED: not a git checkout"; exit 77; }

# The ELF machine number of each architecture's programs.
machine_of() {
    case $1 in
        i386) echo 3 ;; armhf | armel) echo 40 ;; arm64) echo 183 ;; s390x) echo 22 ;;
        ppc64el) echo 21 ;; riscv64) echo 243 ;; mips64el) echo 8 ;; *) echo unknown ;;
    esac
}

for entry in "$@"; do
    # "ARCH TRIPLET QEMU": words without blanks or patterns.
    # shellcheck disable=SC2086
    set -- $entry
    arch=$1 triplet=$2 qemu=$3
    if ! dpkg --print-foreign-architectures | grep -qx "$arch" ||
        ! dpkg -s "crossbuild-essential-$arch" "libc6-dev:$arch" >/dev/null 2>&1; then
        echo "$arch: not set up here, skipped; as root:"
        echo "  dpkg --add-architecture $arch && apt-get update &&"
        echo "  apt-get install crossbuild-essential-$arch libc6-dev:$arch"
        continue
    fi
    tree=$work/$arch/compleanno
    mkdir -p "$tree"
    # The tree as it is, its files as git knows them.
    git -C "$source" ls-files -z --cached | (cd "$source" && xargs -0 tar -cf -) | tar -xf - -C "$tree"
    # Every Build-Depends resolves with the host's C library alone: what
    # runs here is asked for as :native.
    if ! (cd "$tree" && dpkg-checkbuilddeps -a "$arch" -Pcross,nocheck) >"$work/$arch.log" 2>&1; then
        fail "$arch: $(cat "$work/$arch.log")"
        continue
    fi
    if ! (cd "$tree" && dpkg-buildpackage -a "$arch" -Pcross,nocheck -us -uc -b) >"$work/$arch.log" 2>&1; then
        tail -n 30 "$work/$arch.log" >&2
        fail "$arch: dpkg-buildpackage -a $arch failed"
        continue
    fi
    deb=$work/$arch/compleanno_$(dpkg-parsechangelog -l "$tree/debian/changelog" -S Version)_$arch.deb
    [ -f "$deb" ] || { fail "$arch: no $deb"; continue; }
    [ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || fail "$arch: the package is $(dpkg-deb -f "$deb" Architecture)'s"
    dpkg-deb -x "$deb" "$work/$arch/root"
    program=$work/$arch/root/usr/bin/compleanno
    machine=$(od -An -t u2 -j 18 -N 2 --endian="$( [ "$arch" = s390x ] && echo big || echo little)" "$program" | tr -d ' ')
    [ "$machine" = "$(machine_of "$arch")" ] || fail "$arch: the program is for ELF machine $machine"
    if command -v "qemu-$qemu" >/dev/null; then
        status=0
        printf '15/06/1990\n' | sh "$clock" --forget 2039-03-01 "qemu-$qemu" -L "/usr/$triplet" -U LD_PRELOAD \
            "$program" >"$work/out" 2>&1 || status=$?
        printf "\r\nDammi la tua data di nascita (gg/mm/aaaa): 15/06/1990\r\r\n\r\nIl tuo prossimo compleanno (49 anni) e' tra 106 giorni: auguri!\r\n" \
            >"$work/expected"
        if ! cmp -s "$work/out" "$work/expected" || [ "$status" != 106 ]; then
            fail "$arch: the packaged program on 2039-03-01: status $status: $(od -c "$work/out" | head -n 8)"
        fi
    else
        echo "$arch: qemu-$qemu is missing: the packaged program is not run"
    fi
    built=$((built + 1))
    echo "$arch: $(basename "$deb") built and checked"
done

[ "$failures" = 0 ] || exit 1
[ "$built" -gt 0 ] || { echo "SKIPPED: no architecture set up for cross-building here"; exit 77; }
