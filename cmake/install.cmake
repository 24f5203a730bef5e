# The library, its headers, the CMake package (vantil::tervane) and the pkg-config file.

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/vantil)
install(TARGETS vantil_tervane EXPORT vantil INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY include/vantil TYPE INCLUDE)
install(EXPORT vantil NAMESPACE vantil:: FILE vantil-config.cmake DESTINATION ${package_dir})
write_basic_package_version_file(vantil-config-version.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/vantil-config-version.cmake DESTINATION ${package_dir})

# Relative to the file itself, so that `cmake --install --prefix` and a moved tree both work.
file(RELATIVE_PATH pc_includedir ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_FULL_INCLUDEDIR})
configure_file(cmake/vantil_tervane.pc.in vantil_tervane.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/vantil_tervane.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
