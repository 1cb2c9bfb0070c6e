# Packages to install, made by CPack (scripts/package.sh): on Linux a Debian
# package with the program, its manual page, the README, the changelog and
# the copyright file (cmake/doc_files.cmake); from the Windows build a zip
# with lumbrak.exe, the README and the LICENSE.
# The packages hold the program alone: packing builds only what is
# installed (scripts/package.sh builds the lumbrak target first), not every
# test.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CPACK_PACKAGE_NAME lumbrak)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "Web of Science exports to dBASE tables and Pajek network files")
set(CPACK_PACKAGE_DESCRIPTION
  "lumbrak turns a Web of Science plain-text export into relational dBASE
tables (.dbf with .dbt memo files) and Pajek network files: a two-mode
article-by-cited-journal citation network, a subject-category vector, a
batch citation file and the abstracts; on request, all the tables in one
SQLite database.")
# Debian wants a maintainer with an address that mail could reach; whoever
# builds the package for others names themselves here
# (-DLUMBRAK_PACKAGE_MAINTAINER="Name <address>").
set(LUMBRAK_PACKAGE_MAINTAINER "lumbrak maintainers <maintainers@lumbrak.example>"
  CACHE STRING "Maintainer field of the Debian package, \"Name <address>\"")
set(CPACK_PACKAGE_CONTACT "${LUMBRAK_PACKAGE_MAINTAINER}")
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION science)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The libraries the binary links (libc, libstdc++, libgcc, libsqlite3) as
  # dependencies.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
endif()
include(CPack)
