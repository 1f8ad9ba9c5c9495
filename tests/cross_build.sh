#!/bin/sh
# SPDX-License-Identifier: MIT
# Cross-builds the Linux program for one architecture of
# cmake/architectures.cmake with the project's own CMake and the toolchain
# file, into its own tree; the table's runners then run it under the
# emulator the build names (BUILD/emulator, one argument a line).
#   cross_build.sh SOURCE_DIR BUILD ARCH TRIPLET QEMU IN_MAKE_TEST
# Exits 77 (skipped) when the cross compiler or qemu-user is missing, and
# for an architecture that only make test-arch runs
# (COMPLEANNO_ALL_ARCHITECTURES=1).
set -eu
source=$1 build=$2 arch=$3 triplet=$4 qemu=$5 in_make_test=$6
rm -f "$build/compleanno" "$build/emulator"
if [ "$in_make_test" != 1 ] && [ "${COMPLEANNO_ALL_ARCHITECTURES:-}" != 1 ]; then
    echo "SKIPPED: $arch is run by make test-arch"
    exit 77
fi
for tool in "$triplet-g++" "$triplet-gcc" "qemu-$qemu"; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIPPED: $tool is missing (make deps installs g++-$triplet and qemu-user)"
        exit 77
    fi
done
log=$build.log
mkdir -p "$build"
if ! { cmake -S "$source" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$source/cmake/cross-linux.cmake" \
        -DCOMPLEANNO_CROSS_ARCH="$arch" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
        -DCOMPLEANNO_DOS=OFF -DCOMPLEANNO_WINDOWS=OFF -DCOMPLEANNO_WEB=OFF &&
       cmake --build "$build" --target compleanno; } >"$log" 2>&1; then
    cat "$log" >&2
    echo "FAIL: the cross build for $arch" >&2
    exit 1
fi
[ -s "$build/emulator" ] || { echo "FAIL: $build/emulator not written" >&2; exit 1; }
# A program of another machine: its ELF machine (bytes 18 and 19) is not
# that of od, which reads it.
if [ "$(od -An -tx1 -j18 -N2 "$build/compleanno")" = "$(od -An -tx1 -j18 -N2 /proc/self/exe)" ]; then
    echo "FAIL: $build/compleanno is a program of this machine, not of $arch" >&2
    exit 1
fi
# Under qemu-user a program finds the build machine's locales, in its byte
# order: a big-endian one cannot read them and falls back to "C", where a
# CJK character is one column wide, not two. It is given C.UTF-8 in its own
# byte order, as its own system would have it.
if printf '' | "$triplet-gcc" -dM -E - | grep -q '__BYTE_ORDER__ __ORDER_BIG_ENDIAN__'; then
    rm -rf "$build/locale"
    mkdir -p "$build/locale"
    localedef --big-endian -i C -f UTF-8 "$build/locale/C.UTF-8" >>"$log" 2>&1 ||
        { cat "$log" >&2; echo "FAIL: localedef --big-endian" >&2; exit 1; }
    printf '%s\n' -E "LOCPATH=$build/locale" >>"$build/emulator"
fi
echo "$arch: $build/compleanno, run by $(tr '\n' ' ' <"$build/emulator")"
