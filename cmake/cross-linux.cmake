# SPDX-License-Identifier: MIT
# Toolchain file: the Linux program for another Debian architecture, with
# Debian's cross compiler, run by qemu-user on its libraries.
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/cross-linux.cmake -DCOMPLEANNO_CROSS_ARCH=armhf ...
# COMPLEANNO_CROSS_ARCH is a Debian name of cmake/architectures.cmake.
include(${CMAKE_CURRENT_LIST_DIR}/architectures.cmake)
# try_compile reads this file again, in a project of its own.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES COMPLEANNO_CROSS_ARCH)
unset(compleanno_cross_triplet)
foreach(entry IN LISTS COMPLEANNO_ARCHITECTURES)
  string(REPLACE " " ";" fields "${entry}")
  list(GET fields 0 name)
  if(name STREQUAL "${COMPLEANNO_CROSS_ARCH}")
    list(GET fields 1 compleanno_cross_triplet)
    list(GET fields 2 compleanno_cross_qemu)
  endif()
endforeach()
if(NOT DEFINED compleanno_cross_triplet)
  message(FATAL_ERROR "COMPLEANNO_CROSS_ARCH: '${COMPLEANNO_CROSS_ARCH}' is none of cmake/architectures.cmake")
endif()

set(CMAKE_SYSTEM_NAME Linux)
string(REGEX REPLACE "-.*" "" CMAKE_SYSTEM_PROCESSOR "${compleanno_cross_triplet}")
set(CMAKE_C_COMPILER ${compleanno_cross_triplet}-gcc)
set(CMAKE_CXX_COMPILER ${compleanno_cross_triplet}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${compleanno_cross_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# The one prefix that starts a program of this build: qemu-user with the
# architecture's libraries, and without the build machine's LD_PRELOAD
# (the emulator keeps it, the program's loader could not load it).
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${compleanno_cross_qemu} -L /usr/${compleanno_cross_triplet}
  -U LD_PRELOAD)
