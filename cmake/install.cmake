# Installation and the Debian package.
#
#   cmake --install build --prefix P     P/bin/compleanno, its manual page,
#                                        the DOS program and the README
#   cmake --build build --target package build/compleanno_<version>_<arch>.deb
#
# Included once, at the end of the top-level CMakeLists.txt.

include(GNUInstallDirs)

install(TARGETS compleanno RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/doc/compleanno.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(COMPLEANNO_MAINTAINER "compleanno maintainers <maintainers@compleanno.example>"
    CACHE STRING "Maintainer named in the Debian package")

# The DOS program is installed beside the native one when the build makes
# it, as data: it runs under DOSBox or on DOS, not here. This part waits for
# the end of the top-level directory, so that it sees the `dos` target
# wherever that is added.
macro(compleanno_install_dos_and_package)
  set(CPACK_PACKAGE_DESCRIPTION
      "compleanno asks, in Italian, for a date of birth and answers with the \
age at the next birthday and the number of days left until it.")
  if(TARGET dos)
    install(FILES ${CMAKE_BINARY_DIR}/COMPLEAN.COM
            DESTINATION ${CMAKE_INSTALL_DATADIR}/compleanno)
    string(APPEND CPACK_PACKAGE_DESCRIPTION
           " The same program built for MS-DOS is included, to run under DOSBox.")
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
