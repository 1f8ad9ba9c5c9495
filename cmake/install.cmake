# SPDX-License-Identifier: MIT
# Installation and the Debian package.
#
#   cmake --install build --prefix P     P/bin/compleanno, its manual page,
#                                        the DOS program, the web page, the
#                                        README, the changelog and the
#                                        copyright
#   cmake --install build --strip ...    the same, the program stripped
#   cmake --build build --target package build/compleanno_<version>_<arch>.deb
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

# The licence in Debian's machine-readable copyright format, its text taken
# from LICENSE: each line indented by one space, a blank line written " .".
file(READ ${PROJECT_SOURCE_DIR}/LICENSE compleanno_licence)
string(REGEX REPLACE "^MIT License\n\n[^\n]*\n\n" "" compleanno_licence "${compleanno_licence}")
string(REGEX REPLACE "\n$" "" compleanno_licence "${compleanno_licence}")
string(REPLACE "\n\n" "\n.\n" compleanno_licence "${compleanno_licence}")
string(REPLACE "\n" "\n " compleanno_licence " ${compleanno_licence}")
file(CONFIGURE OUTPUT ${compleanno_doc_dir}/copyright CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: compleanno

Files: *
Copyright: 2026 the compleanno developers
License: Expat

License: Expat
${compleanno_licence}
")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)

install(TARGETS compleanno RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (cmake --install --strip, and the package) leaves out
# the compiler's .comment section too, which strip alone keeps.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/compleanno\"
      COMMAND_ERROR_IS_FATAL ANY)
  endif()")
install(FILES ${compleanno_doc_dir}/compleanno.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${compleanno_doc_dir}/changelog.gz
              ${compleanno_doc_dir}/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(COMPLEANNO_MAINTAINER "compleanno maintainers <maintainers@compleanno.example>"
    CACHE STRING "Maintainer named in the Debian package")

# The DOS program is installed beside the native one when the build makes
# it, as data: it runs under DOSBox or on DOS, not here. This part waits for
# the end of the top-level directory, so that it sees the `dos` target
# wherever that is added.
macro(compleanno_install_dos_and_package)
  # Lines of the package's description, each under 80 columns.
  set(CPACK_PACKAGE_DESCRIPTION
      "compleanno asks, in Italian, for a date of birth and answers with the
age at the next birthday and the number of days left until it. The date
is typed on one line, as on MS-DOS, and the exit status is the number of
days left.")
  if(TARGET dos)
    install(FILES ${CMAKE_BINARY_DIR}/COMPLEAN.COM
            DESTINATION ${CMAKE_INSTALL_DATADIR}/compleanno)
    string(APPEND CPACK_PACKAGE_DESCRIPTION "
The same program built for MS-DOS is included, to run under DOSBox.")
  endif()

  # The web page, one self-contained file, to open in a browser or to
  # serve from any static web server.
  if(TARGET web)
    install(FILES ${CMAKE_BINARY_DIR}/web/index.html
            DESTINATION ${CMAKE_INSTALL_DATADIR}/compleanno/web)
  endif()

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME compleanno)
  set(CPACK_PACKAGE_VENDOR compleanno)
  set(CPACK_PACKAGE_CONTACT "${COMPLEANNO_MAINTAINER}")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Italian birthday calculator for the console")
  set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
  set(CPACK_STRIP_FILES ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # dpkg-shlibdeps names the C library at the version the binary needs.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  include(CPack)
endmacro()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL compleanno_install_dos_and_package)
