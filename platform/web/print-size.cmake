# SPDX-License-Identifier: MIT
# Prints the sizes of the module, of the page, plain and gzipped, and of the
# app's whole folder, for the build log.
file(SIZE "${MODULE}" module_size)
file(SIZE "${APP}/index.html" page_size)
execute_process(COMMAND ${GZIP} -9n -c ${APP}/index.html OUTPUT_FILE ${MODULE}.page.gz COMMAND_ERROR_IS_FATAL ANY)
file(SIZE "${MODULE}.page.gz" gzipped_size)
file(REMOVE ${MODULE}.page.gz)
file(GLOB app_files "${APP}/*")
set(app_size 0)
foreach(file ${app_files})
  file(SIZE "${file}" size)
  math(EXPR app_size "${app_size} + ${size}")
endforeach()
message("web/index.html: ${page_size} bytes, ${gzipped_size} gzipped (the module ${module_size} bytes); web/: ${app_size} bytes")
