# qdb_add_subsystem(<name> SOURCES ... [USES <component>...] [LIBRARIES <target>...])
#
# Each subsystem, and each group of the platform layer (host_<group>), is an
# object library whose objects go into the one qdb library. Its own folder is
# its private include root; the headers it offers to the components above it
# sit under interface/ in that folder, the one root that reaches them, through
# USES. USES names the lower components it calls, so the link graph mirrors the
# layering; LIBRARIES names the external C libraries it calls.
function(qdb_add_subsystem name)
  cmake_parse_arguments(ARG "" "" "SOURCES;USES;LIBRARIES" ${ARGN})
  set(target qdb_${name})
  add_library(${target} OBJECT ${ARG_SOURCES})
  set_target_properties(${target} PROPERTIES
      POSITION_INDEPENDENT_CODE ON
      CXX_VISIBILITY_PRESET hidden
      VISIBILITY_INLINES_HIDDEN ON)
  target_compile_definitions(${target} PRIVATE QDB_BUILDING)
  target_include_directories(${target}
      PUBLIC ${PROJECT_SOURCE_DIR}/include
      PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/interface)
    target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/interface)
  endif()
  if(NOT name MATCHES "^host_")
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  endif()
  target_link_libraries(${target} PUBLIC qdb_options)
  foreach(used IN LISTS ARG_USES)
    target_link_libraries(${target} PUBLIC qdb_${used})
  endforeach()
  foreach(lib IN LISTS ARG_LIBRARIES)
    target_link_libraries(${target} PRIVATE ${lib})
    target_link_libraries(qdb PRIVATE ${lib})
  endforeach()
  target_sources(qdb PRIVATE $<TARGET_OBJECTS:${target}>)
endfunction()
