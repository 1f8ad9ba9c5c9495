# SPDX-License-Identifier: MIT
# cmake -DIN=FILE -DOUT=FILE.inc -P embed_text.cmake: FILE's text as a C++
# raw string literal, for a test that must read the same text its list of
# tests was made from.
file(READ "${IN}" text)
string(FIND "${text}" ")embedded\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${IN} holds the literal's closing delimiter")
endif()
file(WRITE "${OUT}.new" "R\"embedded(${text})embedded\"\n")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")
