# Installation: the library, its header, a CMake package and (natively) a
# pkg-config file.
include(CMakePackageConfigHelpers)

set(QELVAN32_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/qelvan32)

install(TARGETS qelvan32 EXPORT qelvan32Targets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_COMPONENT Development
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/qelvan32.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
if(QELVAN32_WINDOWS)
  install(FILES ${PROJECT_SOURCE_DIR}/qelvan32.def DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()

install(EXPORT qelvan32Targets NAMESPACE qelvan32:: DESTINATION ${QELVAN32_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/qelvan32Config.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/qelvan32Config.cmake INSTALL_DESTINATION ${QELVAN32_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/qelvan32ConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/qelvan32Config.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/qelvan32ConfigVersion.cmake
        DESTINATION ${QELVAN32_CMAKE_DIR})

if(NOT QELVAN32_WINDOWS)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/qelvan32.pc.in ${CMAKE_CURRENT_BINARY_DIR}/qelvan32.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/qelvan32.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endif()
