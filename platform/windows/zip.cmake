# SPDX-License-Identifier: MIT
# cmake -DSOURCE=dir -DSTAGE=dir -DTOP=name -DZIP=file -P zip.cmake: packs
# STAGE/TOP into ZIP, the same bytes from one commit: every entry dated
# the last commit (SOURCE_DATE_EPOCH when set; in a tree from make dist,
# with no .git, every file already carries that time), written in UTC
# (a zip's times are local), with fixed modes and in a fixed order. The
# zip writer keeps each file's access and change times as well, which
# Debian's strip-nondeterminism takes out; and ZIP's line in SHA256SUMS
# beside it.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(epoch $ENV{SOURCE_DATE_EPOCH})
else()
  execute_process(COMMAND git -C ${SOURCE} rev-parse --show-toplevel
    OUTPUT_VARIABLE top_level OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE no_git)
  # git gives the top level with symbolic links resolved.
  file(REAL_PATH ${SOURCE} real_source)
  if(NOT no_git AND top_level STREQUAL real_source)
    execute_process(COMMAND git -C ${SOURCE} log -1 --format=%ct
      OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  else()
    file(TIMESTAMP ${SOURCE}/CMakeLists.txt epoch "%s" UTC)
  endif()
endif()
# string(TIMESTAMP) reads SOURCE_DATE_EPOCH in place of the clock.
set(ENV{SOURCE_DATE_EPOCH} ${epoch})
string(TIMESTAMP when "%Y-%m-%d %H:%M:%S UTC" UTC)

file(GLOB entries RELATIVE ${STAGE} ${STAGE}/${TOP}/*)
list(SORT entries)
foreach(entry IN LISTS entries)
  set(mode OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  if(entry MATCHES "\\.exe$")
    list(APPEND mode OWNER_EXECUTE GROUP_EXECUTE WORLD_EXECUTE)
  endif()
  file(CHMOD ${STAGE}/${entry} PERMISSIONS ${mode})
endforeach()
file(REMOVE ${ZIP})
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env TZ=UTC
          ${CMAKE_COMMAND} -E tar cf ${ZIP} --format=zip --mtime=${when} ${entries}
  WORKING_DIRECTORY ${STAGE}
  COMMAND_ERROR_IS_FATAL ANY)
find_program(strip_nondeterminism strip-nondeterminism)
if(NOT strip_nondeterminism)
  message(FATAL_ERROR "strip-nondeterminism is missing (make windows-zip installs it)")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC ${strip_nondeterminism} --type zip --timestamp ${epoch} ${ZIP}
  COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND sh ${SOURCE}/scripts/sha256sums ${ZIP} COMMAND_ERROR_IS_FATAL ANY)
