#!/bin/sh
# SPDX-License-Identifier: MIT
# COMPLEAN.COM built by a compiler that turns on control-flow protection by
# default, as some distributions configure GCC: a wrapper that puts
# -fcf-protection in front of every command. The build must still make the
# program, byte for byte the one of the normal build, with no endbr32 in it
# (F3 0F 1E FB, not a 386 instruction).
#   dos_cet_test.sh SOURCE_DIR CXX COMPLEAN.COM
set -eu
source=$1 compiler=$2 reference=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/c++" <<WRAPPER
#!/bin/sh
exec "$compiler" -fcf-protection "\$@"
WRAPPER
chmod +x "$work/c++"

cmake -S "$source" -B "$work/build" -DCMAKE_CXX_COMPILER="$work/c++" -DBUILD_TESTING=OFF \
    -DCMAKE_BUILD_TYPE=Release >"$work/configure.log" 2>&1 ||
    { cat "$work/configure.log"; echo "FAIL: configure"; exit 1; }
if grep 'COMPLEAN.COM is not built' "$work/configure.log"; then
    echo "FAIL: the probe leaves COMPLEAN.COM out"
    exit 1
fi
cmake --build "$work/build" --target dos >"$work/build.log" 2>&1 ||
    { cat "$work/build.log"; echo "FAIL: the DOS program does not build"; exit 1; }
com=$work/build/COMPLEAN.COM
if od -An -tx1 -v -w1 "$com" | tr -d '\n' | grep -q ' f3 0f 1e fb'; then
    echo "FAIL: endbr32 in COMPLEAN.COM"
    exit 1
fi
cmp "$com" "$reference" || { echo "FAIL: not the normal build's COMPLEAN.COM"; exit 1; }
echo "COMPLEAN.COM built with -fcf-protection on by default: $(wc -c <"$com") bytes, 386-clean"
