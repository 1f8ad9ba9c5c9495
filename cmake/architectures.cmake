# SPDX-License-Identifier: MIT
# The Debian architectures the Linux program is cross-built for and run on
# under qemu-user, in one place: the toolchain file, the tests and the
# Makefile's list of packages (g++-TRIPLET) read it. Each entry: the
# Debian name, the GNU triplet of Debian's cross compiler (its libraries
# under /usr/TRIPLET), and qemu-user's name for the machine.
set(COMPLEANNO_ARCHITECTURES
  "i386 i686-linux-gnu i386"
  "armhf arm-linux-gnueabihf arm"
  "arm64 aarch64-linux-gnu aarch64"
  "s390x s390x-linux-gnu s390x"
  "armel arm-linux-gnueabi arm"
  "mips64el mips64el-linux-gnuabi64 mips64el"
  "ppc64el powerpc64le-linux-gnu ppc64le"
  "riscv64 riscv64-linux-gnu riscv64")
# Those make test runs: 32-bit (x86 and ARM), 64-bit ARM and big-endian.
# make test-arch runs every one.
set(COMPLEANNO_ARCHITECTURES_OF_MAKE_TEST i386 armhf arm64 s390x)
# Those the Debian package is cross-built for by its test, where this
# machine's dpkg is set up for them (tests/package_cross_test.sh).
set(COMPLEANNO_PACKAGE_CROSS_ARCHITECTURES arm64 i386 armhf)
