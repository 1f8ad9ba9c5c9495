# SPDX-License-Identifier: MIT
# Installation, for make install and for the Debian package (debian/).
#
#   cmake --build build --target installable   only what is installed
#   cmake --install build --prefix P     P/bin/compleanno, its manual page,
#                                        the DOS program, the web app, the
#                                        README, the changelog and the
#                                        copyright
#   cmake --install build --strip ...    the same, the program stripped
#
# Included once, at the end of the top-level CMakeLists.txt.

include(GNUInstallDirs)

# The manual page takes the version from the project; it and NEWS (the
# changelog) are installed as Debian has them, compressed with gzip -9n,
# which leaves the name and the time out of the file.
find_program(COMPLEANNO_GZIP gzip REQUIRED)
set(compleanno_doc_dir ${PROJECT_BINARY_DIR}/doc)
configure_file(${PROJECT_SOURCE_DIR}/doc/compleanno.1 ${compleanno_doc_dir}/compleanno.1 @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/NEWS ${compleanno_doc_dir}/changelog COPYONLY)
foreach(file compleanno.1 changelog)
  add_custom_command(
    OUTPUT ${compleanno_doc_dir}/${file}.gz
    COMMAND ${COMPLEANNO_GZIP} -9n -c ${compleanno_doc_dir}/${file} > ${compleanno_doc_dir}/${file}.gz
    DEPENDS ${compleanno_doc_dir}/${file}
    VERBATIM)
endforeach()
add_custom_target(documents ALL
  DEPENDS ${compleanno_doc_dir}/compleanno.1.gz ${compleanno_doc_dir}/changelog.gz)

# Everything that the rules below install, and nothing else: make install
# builds this target alone. A part that is installed joins it.
add_custom_target(installable)
add_dependencies(installable compleanno documents)

install(TARGETS compleanno RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (cmake --install --strip) leaves out the compiler's
# .comment section too, which strip alone keeps, as dh_strip does for the
# package.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/compleanno\"
      COMMAND_ERROR_IS_FATAL ANY)
  endif()")
install(FILES ${compleanno_doc_dir}/compleanno.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The copyright is the Debian package's own, in Debian's machine-readable
# format; the install test checks that it holds LICENSE's text.
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${compleanno_doc_dir}/changelog.gz
              ${PROJECT_SOURCE_DIR}/debian/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The DOS program is installed beside the native one when the build makes
# it, as data: it runs under DOSBox or on DOS, not here. This part waits for
# the end of the top-level directory, so that it sees the `dos` target
# wherever that is added.
macro(compleanno_install_dos)
  if(TARGET dos)
    install(FILES ${CMAKE_BINARY_DIR}/COMPLEAN.COM
            DESTINATION ${CMAKE_INSTALL_DATADIR}/compleanno)
    add_dependencies(installable dos)
  endif()

  # The web page, one self-contained file to open in a browser, and beside
  # it what makes it an app once its folder is served: the manifest, the
  # icons and the service worker.
  if(TARGET web)
    install(FILES ${CMAKE_BINARY_DIR}/web/index.html ${CMAKE_BINARY_DIR}/web/manifest.webmanifest
                  ${CMAKE_BINARY_DIR}/web/sw.js ${CMAKE_BINARY_DIR}/web/icon-192.png
                  ${CMAKE_BINARY_DIR}/web/icon-512.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/compleanno/web)
    add_dependencies(installable web)
  endif()
endmacro()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL compleanno_install_dos)
