# One version for everything: project(VERSION) gives the header's macros and
# qdbVersion(), the shared library's file name, qdb.pc, the CMake package's
# version file and the Debian packages. The SOVERSION is the major version, so
# the runtime package's name (libqdb<SOVERSION>) changes with it.
set(QDB_SOVERSION ${PROJECT_VERSION_MAJOR})
set(QDB_GENERATED_INCLUDE_DIR ${PROJECT_BINARY_DIR}/include)
configure_file(${PROJECT_SOURCE_DIR}/include/qdb/version.h.in ${QDB_GENERATED_INCLUDE_DIR}/qdb/version.h @ONLY)
