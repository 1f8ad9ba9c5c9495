# SPDX-License-Identifier: MIT
# cmake -DMODULE=m.wasm -DHTML=index.html -DSCRIPT=page.js -DBASE64=base64
#       -DWIDTHS=widths.txt -DFAVICON=favicon.png -DPAGE=out.html -P make-page.cmake
# The page as one file: the script inside the markup, the module and the
# favicon inside it in base64, the table of widths as a string, so that it
# works opened from disk, where a page may fetch nothing, as well as from
# any web server.
execute_process(COMMAND ${BASE64} -w 0 ${MODULE} OUTPUT_VARIABLE module
                COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${BASE64} -w 0 ${FAVICON} OUTPUT_VARIABLE favicon
                COMMAND_ERROR_IS_FATAL ANY)
file(READ ${WIDTHS} widths)
file(READ ${SCRIPT} script)
file(READ ${HTML} html)
# The script's comments stay in its source: the page carries the code
# alone (the first line, its licence, stays), a sixth less to load.
string(REGEX REPLACE "\n[ \t]*//[^\n]*" "" script "${script}")
string(REPLACE "@COMPLEANNO_WASM@" "${module}" script "${script}")
string(REPLACE "@COMPLEANNO_WIDTHS@" "${widths}" script "${script}")
string(REPLACE "@COMPLEANNO_FAVICON@" "data:image/png;base64,${favicon}" html "${html}")
string(REGEX REPLACE "\n$" "" script "${script}")
string(REPLACE "@COMPLEANNO_SCRIPT@" "${script}" html "${html}")
file(WRITE ${PAGE} "${html}")
