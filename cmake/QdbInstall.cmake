include(CMakePackageConfigHelpers)

install(TARGETS qdb EXPORT qdbTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY include/qdb DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT qdbTargets NAMESPACE qdb:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/qdb)

configure_package_config_file(cmake/qdbConfig.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/qdbConfig.cmake
    INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/qdb)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/qdbConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/qdbConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/qdbConfigVersion.cmake
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/qdb)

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
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/qdb.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
