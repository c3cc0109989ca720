# Debian packages built by CPack, one per install component:
#
#   libqdb<SOVERSION>  component runtime      the shared library
#   libqdb-dev         component development  headers, CMake package, qdb.pc
#   qdb-tools          component tools        the command-line tool qdb and its manual page
#                                             (when QDB_BUILD_TOOLS is on)
#
# Build them in a tree configured with -DCMAKE_INSTALL_PREFIX=/usr (so that the
# library lands in the multiarch folder) with `cmake --build <tree> --target
# package`. Dependencies on other packages come from dpkg-shlibdeps (Debian
# package dpkg-dev) reading the ELF files of each package.
#
# To ship something more, install it with COMPONENT <component>: a program for
# the runtime package goes in with COMPONENT runtime; a new package is one more
# qdb_add_package() call plus the install rules of its component.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qdb)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The qdb developers")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The qdb developers")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The tools link libqdb, which no installed package provides while the
# packages are made: the scan finds it in the build tree (and takes nothing
# from it; the tools' dependency on the runtime package is a component one).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR})
# The runtime package ships its own shlibs entry, so that packages built
# against it depend on it.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# A package that depends on another of ours asks for this very version.
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_COMPONENTS_ALL "")

# qdb_add_package(<component> NAME <package> SECTION <section> DESCRIPTION <text>
#                 [COMPONENT_DEPENDS <component>...] [DEPENDS <package>...])
#
# The project's description is every package's first line, DESCRIPTION the
# text below it. COMPONENT_DEPENDS names our own packages by component; DEPENDS adds Debian
# packages that dpkg-shlibdeps cannot see (libraries loaded with dlopen).
# Each package carries the licence as its copyright file.
macro(qdb_add_package component)
  cmake_parse_arguments(QDB_PACKAGE "" "NAME;SECTION;DESCRIPTION" "COMPONENT_DEPENDS;DEPENDS" ${ARGN})
  string(TOUPPER ${component} QDB_PACKAGE_UPPER)
  list(APPEND CPACK_COMPONENTS_ALL ${component})
  set(CPACK_DEBIAN_${QDB_PACKAGE_UPPER}_PACKAGE_NAME ${QDB_PACKAGE_NAME})
  set(CPACK_DEBIAN_${QDB_PACKAGE_UPPER}_PACKAGE_SECTION ${QDB_PACKAGE_SECTION})
  set(CPACK_COMPONENT_${QDB_PACKAGE_UPPER}_DESCRIPTION "${QDB_PACKAGE_DESCRIPTION}")
  set(CPACK_COMPONENT_${QDB_PACKAGE_UPPER}_DEPENDS ${QDB_PACKAGE_COMPONENT_DEPENDS})
  string(REPLACE ";" ", " CPACK_DEBIAN_${QDB_PACKAGE_UPPER}_PACKAGE_DEPENDS "${QDB_PACKAGE_DEPENDS}")
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${QDB_PACKAGE_NAME}
      RENAME copyright COMPONENT ${component})
endmacro()

qdb_add_package(runtime
    NAME libqdb${QDB_SOVERSION}
    SECTION libs
    DESCRIPTION "The shared library. qdb keeps and fetches an application's data in embedded SQLite files, bound records, a grid-table store and ODBC data sources."
    # Data-source registration loads the ODBC installer library on first use.
    DEPENDS libodbcinst2)
qdb_add_package(development
    NAME libqdb-dev
    SECTION libdevel
    DESCRIPTION "Headers, the CMake package (find_package(qdb)) and qdb.pc for building applications with qdb."
    COMPONENT_DEPENDS runtime)
if(QDB_BUILD_TOOLS)
  qdb_add_package(tools
      NAME qdb-tools
      SECTION utils
      DESCRIPTION "The command-line tool qdb: tables, columns and row counts of a file, SQL with sqlite3-compatible CSV, the library's import, export, merge and compaction with progress, the grid-table store, Jet files as the element binder reads them, and ODBC data sources, in the application's code page."
      COMPONENT_DEPENDS runtime)
endif()

include(CPack)
