# SPDX-License-Identifier: MIT
# Prints the size of the file FILE, for the build log.
file(SIZE "${FILE}" size)
get_filename_component(name "${FILE}" NAME)
message("${name}: ${size} bytes")
