# SPDX-License-Identifier: MIT
# The objects of a target built by custom commands with a compiler of its
# own (compleanno.exe, the web page), so that none of the host's flags
# reach them: one object per source in dir, named for the source's path,
# each rebuilt when the source or a header it includes changes.
function(compleanno_cross_objects out_objects compiler flags dir for_what)
  set(objects "")
  foreach(source IN LISTS ARGN)
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${source})
    string(REGEX REPLACE "[/.]" "_" stem ${relative})
    set(object ${dir}/${stem}.o)
    add_custom_command(
      OUTPUT ${object}
      COMMAND ${compiler} ${flags} -MD -MF ${object}.d -c ${source} -o ${object}
      DEPENDS ${source}
      DEPFILE ${object}.d
      COMMENT "Compiling ${relative} ${for_what}"
      VERBATIM)
    list(APPEND objects ${object})
  endforeach()
  set(${out_objects} ${objects} PARENT_SCOPE)
endfunction()
