# The API reference: `cmake --build <tree> --target docs` runs Debian's doxygen
# over the public headers and the guides in docs/, into <tree>/docs/html. An
# undocumented public member fails the target (docs/Doxyfile.in). Without
# doxygen there is no such target; graphs are drawn only where dot is installed.
find_package(Doxygen QUIET OPTIONAL_COMPONENTS dot)
if(NOT DOXYGEN_FOUND)
  message(STATUS "doxygen not found: no docs target (Debian package doxygen)")
  return()
endif()
set(QDB_DOCS_OUTPUT_DIR ${PROJECT_BINARY_DIR}/docs)
if(DOXYGEN_DOT_FOUND)
  set(QDB_DOCS_HAVE_DOT YES)
else()
  set(QDB_DOCS_HAVE_DOT NO)
endif()
configure_file(${PROJECT_SOURCE_DIR}/docs/Doxyfile.in ${QDB_DOCS_OUTPUT_DIR}/Doxyfile @ONLY)
add_custom_target(docs
    COMMAND ${CMAKE_COMMAND} -E remove_directory ${QDB_DOCS_OUTPUT_DIR}/html
    COMMAND Doxygen::doxygen ${QDB_DOCS_OUTPUT_DIR}/Doxyfile
    WORKING_DIRECTORY ${QDB_DOCS_OUTPUT_DIR}
    COMMENT "API reference into ${QDB_DOCS_OUTPUT_DIR}/html"
    VERBATIM)
