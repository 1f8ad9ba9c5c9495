# SPDX-License-Identifier: MIT
# cmake -DFROM=text -DTO=copy -P crlf.cmake: copies a text with its line
# ends made CR LF.
file(READ ${FROM} text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${TO} "${text}")
