# SPDX-License-Identifier: MIT
# Prints the sizes of the module and of the page, plain and gzipped, for
# the build log.
file(SIZE "${MODULE}" module_size)
file(SIZE "${PAGE}" page_size)
execute_process(COMMAND ${GZIP} -9n -c ${PAGE} OUTPUT_FILE ${MODULE}.page.gz COMMAND_ERROR_IS_FATAL ANY)
file(SIZE "${MODULE}.page.gz" gzipped_size)
file(REMOVE ${MODULE}.page.gz)
message("web/index.html: ${page_size} bytes, ${gzipped_size} gzipped (the module ${module_size} bytes)")
