include(CMakePackageConfigHelpers)

# Two install components, one per Debian package (cmake/QdbPackaging.cmake):
# runtime holds what applications load, development what they build with.
install(TARGETS qdb EXPORT qdbTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
install(DIRECTORY include/qdb DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development PATTERN "*.in" EXCLUDE)
install(FILES ${QDB_GENERATED_INCLUDE_DIR}/qdb/version.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/qdb
    COMPONENT development)
install(EXPORT qdbTargets NAMESPACE qdb:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/qdb COMPONENT development)

configure_package_config_file(cmake/qdbConfig.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/qdbConfig.cmake
    INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/qdb)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/qdbConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/qdbConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/qdbConfigVersion.cmake
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/qdb COMPONENT development)

# Paths are taken relative to the installed file itself, so it stays right when
# `cmake --install --prefix` installs elsewhere than the configured prefix.
foreach(kind LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${kind}}")
    set(QDB_PC_${kind} "${CMAKE_INSTALL_${kind}}")
  else()
    set(QDB_PC_${kind} "\${prefix}/${CMAKE_INSTALL_${kind}}")
  endif()
endforeach()
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(QDB_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH up "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
  set(QDB_PC_PREFIX "\${pcfiledir}/${up}")
endif()
configure_file(cmake/qdb.pc.in ${CMAKE_CURRENT_BINARY_DIR}/qdb.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/qdb.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)
