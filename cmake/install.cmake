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
  install(FILES ${QELVAN32_DEF} DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()

# The default catalogue is the one built from the shipped IGS table (real
# receiver names; examples/receiver.ini is the tests' sample): where the
# library looks first (natively <sysconfdir>/qelvan32, the folder the
# library was built to look in when the prefix is the configured one), and
# on Windows beside QELVAN32.DLL, its fallback.
set(QELVAN32_DEFAULT_CATALOGUE ${PROJECT_SOURCE_DIR}/examples/igs/receiver.ini)
if(QELVAN32_WINDOWS)
  install(FILES ${QELVAN32_DEFAULT_CATALOGUE} DESTINATION ${CMAKE_INSTALL_BINDIR})
else()
  # Relative to the prefix where it lies inside it (so that --prefix moves
  # it along); the prefix /usr keeps its configuration in /etc, outside.
  string(FIND "${CMAKE_INSTALL_FULL_SYSCONFDIR}/" "${CMAKE_INSTALL_PREFIX}/" QELVAN32_SYSCONF_AT)
  if(QELVAN32_SYSCONF_AT EQUAL 0)
    set(QELVAN32_SYSCONF_DESTINATION ${CMAKE_INSTALL_SYSCONFDIR}/qelvan32)
  else()
    set(QELVAN32_SYSCONF_DESTINATION ${CMAKE_INSTALL_FULL_SYSCONFDIR}/qelvan32)
  endif()
  install(FILES ${QELVAN32_DEFAULT_CATALOGUE} DESTINATION ${QELVAN32_SYSCONF_DESTINATION})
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
  # The .pc names its prefix relative to its own folder, so that an install
  # to another prefix (cmake --install --prefix, DESTDIR) stays usable.
  file(RELATIVE_PATH QELVAN32_PC_TO_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
  string(REGEX REPLACE "/$" "" QELVAN32_PC_TO_PREFIX "${QELVAN32_PC_TO_PREFIX}")
  # A host linked with these flags finds the library at run time without
  # LD_LIBRARY_PATH, unless the library folder is one the system searches.
  set(QELVAN32_PC_RPATH " -Wl,-rpath,\${libdir}")
  if(CMAKE_INSTALL_FULL_LIBDIR IN_LIST CMAKE_C_IMPLICIT_LINK_DIRECTORIES OR
     CMAKE_INSTALL_FULL_LIBDIR IN_LIST CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES)
    set(QELVAN32_PC_RPATH "")
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/cmake/qelvan32.pc.in ${CMAKE_CURRENT_BINARY_DIR}/qelvan32.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/qelvan32.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endif()

# The build's toolchain file a MinGW host project configures with, beside the
# CMake package: -DCMAKE_TOOLCHAIN_FILE=<prefix>/lib/cmake/qelvan32/mingw-i686.cmake
# (mingw-x86_64.cmake for the 64-bit build), with the body it includes and
# the Wine wrapper it names for running tests.
if(QELVAN32_WINDOWS)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(qelvan32_toolchain mingw-x86_64.cmake)
  else()
    set(qelvan32_toolchain mingw-i686.cmake)
  endif()
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/${qelvan32_toolchain} ${PROJECT_SOURCE_DIR}/cmake/mingw.cmake
          DESTINATION ${QELVAN32_CMAKE_DIR})
  install(PROGRAMS ${PROJECT_SOURCE_DIR}/cmake/wine-run.sh DESTINATION ${QELVAN32_CMAKE_DIR})
endif()
