# SPDX-License-Identifier: MIT
# make lint's view of the sources that the build compiles by commands of
# its own (the DOS, Windows and web programs), which CMake leaves out of
# compile_commands.json: a compile database for each, in
# BUILD/lint/NAME/compile_commands.json, with the flags that build gives,
# as clang reads them. scripts/lint reads every database there.
#
#   compleanno_lint_database(NAME COMPILER FLAGS flag... SOURCES file...)
function(compleanno_lint_database name compiler)
  cmake_parse_arguments(PARSE_ARGV 2 lint "" "" "FLAGS;SOURCES")
  set(arguments ${compiler})
  foreach(flag IN LISTS lint_FLAGS)
    # GCC's alone, which clang refuses; they choose registers, alignment
    # and optimisations, nothing that the checks read.
    if(NOT flag MATCHES "^-(mpreferred-stack-boundary=|malign-data=|fcall-used-|fno-(move-loop-invariants|if-conversion|tree-tail-merge|tree-coalesce-vars)$)")
      list(APPEND arguments ${flag})
    endif()
  endforeach()
  execute_process(COMMAND ${compiler} --version OUTPUT_VARIABLE version ERROR_QUIET)
  if(NOT version MATCHES "clang")
    # A GCC: its target, and its C++ library's headers, which clang finds
    # for the host's GCC alone.
    execute_process(COMMAND ${compiler} -dumpmachine OUTPUT_VARIABLE machine
      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    list(APPEND arguments --target=${machine})
    if(NOT "-nostdinc" IN_LIST lint_FLAGS)
      execute_process(COMMAND ${compiler} -xc++ -E -v - INPUT_FILE /dev/null
        OUTPUT_QUIET ERROR_VARIABLE search)
      string(REGEX REPLACE ".*#include <...> search starts here:\n(.*)End of search list.*" "\\1"
        search "${search}")
      string(REGEX REPLACE "\n" ";" search "${search}")
      foreach(dir IN LISTS search)
        string(STRIP "${dir}" dir)
        if(dir MATCHES "/c\\+\\+")
          list(APPEND arguments -isystem ${dir})
        endif()
      endforeach()
    endif()
  endif()

  set(entries "")
  foreach(source IN LISTS lint_SOURCES)
    set(words "")
    foreach(word IN LISTS arguments source)
      if(word STREQUAL source)
        list(APPEND words "\"-c\"")
      endif()
      string(REPLACE "\\" "\\\\" word "${word}")
      string(REPLACE "\"" "\\\"" word "${word}")
      list(APPEND words "\"${word}\"")
    endforeach()
    list(JOIN words ", " words)
    string(REPLACE "\\" "\\\\" file "${source}")
    string(REPLACE "\"" "\\\"" file "${file}")
    string(REPLACE "\\" "\\\\" directory "${CMAKE_BINARY_DIR}")
    string(REPLACE "\"" "\\\"" directory "${directory}")
    # As CMake lays its own out: scripts/lint reads each "file" line.
    list(APPEND entries "{\n  \"directory\": \"${directory}\",\n  \"arguments\": [${words}],\n  \"file\": \"${file}\"\n}")
  endforeach()
  list(JOIN entries ",\n" entries)
  file(WRITE ${CMAKE_BINARY_DIR}/lint/${name}/compile_commands.json "[\n${entries}\n]\n")
endfunction()

# What the sources include that the build writes (the table of whole runs,
# embedded as text): scripts/lint builds this first, so that clang-tidy
# finds them in a tree that was configured and never built.
add_custom_target(lint_inputs)
