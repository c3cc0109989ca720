# cmake -DCOMPILER= -DSTANDARD= -DSOURCE= -DINCLUDE_DIRS= -DLIBRARY= -DOUTPUT= -P build_and_run.cmake
#
# Builds SOURCE with COMPILER at -std=STANDARD, warnings as errors, against
# the headers in INCLUDE_DIRS and the shared LIBRARY, then runs it. Without
# the compiler it says so in the line the test's skip expression matches.
find_program(compiler_path ${COMPILER})
if(NOT compiler_path)
  message("${COMPILER} is not installed (Debian package clang-14 for clang++-14): Skipped")
  return()
endif()

set(include_flags "")
foreach(dir IN LISTS INCLUDE_DIRS)
  list(APPEND include_flags -I${dir})
endforeach()
get_filename_component(library_dir ${LIBRARY} DIRECTORY)
execute_process(
    COMMAND ${compiler_path} -std=${STANDARD} -Wall -Wextra -Wpedantic -Werror ${include_flags} ${SOURCE}
            -o ${OUTPUT} -L${library_dir} -lqdb -Wl,-rpath,${library_dir}
    RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "${COMPILER} -std=${STANDARD} -Werror could not build ${SOURCE}")
endif()
execute_process(COMMAND ${OUTPUT} RESULT_VARIABLE ran)
if(NOT ran EQUAL 0)
  message(FATAL_ERROR "the program built with ${COMPILER} -std=${STANDARD} failed")
endif()
