# Cuts COMPLEAN.COM off after its last byte that the start-up code does not
# write itself: the linker writes line_buffer whole at the end of the image,
# but past its capacity byte (__file_end in the link map MAP) the record
# starts out zero, and the start-up code zeroes it. Every byte cut is
# checked to be zero; anything else removes FILE and fails the build.
file(STRINGS "${MAP}" lines REGEX "^ +0x[0-9a-f]+ +__file_end = ")
if(NOT lines MATCHES "0x([0-9a-f]+) +__file_end = ")
  file(REMOVE "${FILE}")
  message(FATAL_ERROR "${MAP}: no __file_end")
endif()
math(EXPR keep "0x${CMAKE_MATCH_1} - 0x100")

file(SIZE "${FILE}" size)
file(READ "${FILE}" tail OFFSET ${keep} HEX)
math(EXPR cut "${size} - ${keep}")
math(EXPR cut_digits "${cut} * 2")
string(LENGTH "${tail}" tail_digits)
if(cut LESS 0 OR NOT tail_digits EQUAL cut_digits OR NOT tail MATCHES "^(00)*$")
  file(REMOVE "${FILE}")
  message(FATAL_ERROR "${FILE}: the ${cut} bytes after offset ${keep} are not all zero")
endif()

execute_process(COMMAND truncate -s ${keep} "${FILE}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE "${FILE}")
  message(FATAL_ERROR "${FILE}: truncate failed")
endif()
