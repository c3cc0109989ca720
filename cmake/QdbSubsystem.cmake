# qdb_add_subsystem(<name> SOURCES ... [USES <component>...] [LIBRARIES <target>...])
#
# Each subsystem, and each group of the platform layer (host_<group>), is an
# object library whose objects go into the one qdb library (and into
# qdb_internal, for the white-box tests). Its own folder is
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
      PUBLIC ${PROJECT_SOURCE_DIR}/include ${QDB_GENERATED_INCLUDE_DIR}
      PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/interface)
    target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/interface)
  endif()
  target_link_libraries(${target} PUBLIC qdb_options)
  foreach(used IN LISTS ARG_USES)
    target_link_libraries(${target} PUBLIC qdb_${used})
  endforeach()
  foreach(lib IN LISTS ARG_LIBRARIES)
    target_link_libraries(${target} PRIVATE ${lib})
    target_link_libraries(qdb PRIVATE ${lib})
    target_link_libraries(qdb_internal INTERFACE ${lib})
  endforeach()
  target_sources(qdb PRIVATE $<TARGET_OBJECTS:${target}>)
  target_sources(qdb_internal INTERFACE $<TARGET_OBJECTS:${target}>)
  target_link_libraries(qdb_internal INTERFACE ${target})
  qdb_record_component(${name} "${ARG_USES}" ${target})
endfunction()

# qdb_add_header_library(<name> [USES <component>...] [LIBRARIES <target>...])
#
# A support component made of headers only: an interface library whose
# interface/ folder is the root that reaches the components that USE it.
function(qdb_add_header_library name)
  cmake_parse_arguments(ARG "" "" "USES;LIBRARIES" ${ARGN})
  set(target qdb_${name})
  add_library(${target} INTERFACE)
  target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/include ${QDB_GENERATED_INCLUDE_DIR}
      ${CMAKE_CURRENT_SOURCE_DIR}/interface)
  foreach(used IN LISTS ARG_USES)
    target_link_libraries(${target} INTERFACE qdb_${used})
  endforeach()
  target_link_libraries(${target} INTERFACE ${ARG_LIBRARIES})
  qdb_record_component(${name} "${ARG_USES}" "")
endfunction()

# Records a component for the layering check (tests/layering): its folder,
# its USES and the target whose objects it builds.
function(qdb_record_component name uses target)
  set_property(GLOBAL APPEND PROPERTY QDB_COMPONENTS ${name})
  set_property(GLOBAL PROPERTY QDB_COMPONENT_${name}_FOLDER ${CMAKE_CURRENT_SOURCE_DIR})
  set_property(GLOBAL PROPERTY QDB_COMPONENT_${name}_USES "${uses}")
  set_property(GLOBAL PROPERTY QDB_COMPONENT_${name}_TARGET "${target}")
endfunction()

# Writes the folders of the public headers ("public", the checkout's and the
# generated ones), then the list of components, one block each: "component",
# "folder", "uses" and one "object" line per object file.
function(qdb_write_component_manifest file)
  get_property(components GLOBAL PROPERTY QDB_COMPONENTS)
  set(content "public ${PROJECT_SOURCE_DIR}/include\npublic ${QDB_GENERATED_INCLUDE_DIR}\n")
  foreach(name IN LISTS components)
    get_property(folder GLOBAL PROPERTY QDB_COMPONENT_${name}_FOLDER)
    get_property(uses GLOBAL PROPERTY QDB_COMPONENT_${name}_USES)
    get_property(target GLOBAL PROPERTY QDB_COMPONENT_${name}_TARGET)
    string(REPLACE ";" " " uses "${uses}")
    string(APPEND content "component ${name}\nfolder ${folder}\nuses ${uses}\n")
    if(target)
      string(APPEND content "object $<JOIN:$<TARGET_OBJECTS:${target}>,\nobject >\n")
    endif()
  endforeach()
  file(GENERATE OUTPUT ${file} CONTENT "${content}")
endfunction()
