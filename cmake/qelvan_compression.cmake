# qelvan_link_compression(TARGET): gzip through zlib on both targets (the
# Windows build links MinGW's static zlib, libz-mingw-w64-dev); natively
# bzip2 through libbz2 (QELVAN_HAVE_BZIP2) and zstd through libzstd
# (QELVAN_HAVE_ZSTD), used directly so that a cut stream or bytes after the
# last one are told, and Unix compress through libarchive
# (QELVAN_HAVE_LIBARCHIVE). None of the three is linked: the program loads
# each on its first call (rinex/archive_on_demand_posix.cpp,
# rinex/streams_on_demand_posix.cpp), so that a run that meets no such file
# does not pay for loading it and what it brings.
# The name the loader knows a library by: libarchive.so.13 from
# libarchive.so.13.6.2.
function(qelvan_soname_of library out)
  file(REAL_PATH "${library}" real)
  get_filename_component(real "${real}" NAME)
  string(REGEX REPLACE "(\\.so\\.[0-9]+).*$" "\\1" soname "${real}")
  set(${out} "${soname}" PARENT_SCOPE)
endfunction()

function(qelvan_link_compression target)
  if(QELVAN32_WINDOWS)
    find_library(QELVAN_ZLIB NAMES libz.a z REQUIRED)
    find_path(QELVAN_ZLIB_INCLUDE zlib.h REQUIRED)
    target_include_directories(${target} PUBLIC ${QELVAN_ZLIB_INCLUDE})
    target_link_libraries(${target} PUBLIC ${QELVAN_ZLIB})
  else()
    find_package(ZLIB REQUIRED)
    find_package(LibArchive REQUIRED)
    find_package(BZip2 REQUIRED)
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(QELVAN_ZSTD REQUIRED IMPORTED_TARGET libzstd)
    qelvan_soname_of("${LibArchive_LIBRARIES}" archive_soname)
    list(GET BZIP2_LIBRARIES 0 bzip2_library)
    qelvan_soname_of("${bzip2_library}" bzip2_soname)
    find_library(QELVAN_ZSTD_LIBRARY NAMES zstd HINTS ${QELVAN_ZSTD_LIBRARY_DIRS} REQUIRED)
    qelvan_soname_of("${QELVAN_ZSTD_LIBRARY}" zstd_soname)
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tools/qelvan/rinex/archive_on_demand_posix.cpp
                                     ${PROJECT_SOURCE_DIR}/tools/qelvan/rinex/streams_on_demand_posix.cpp)
    target_include_directories(${target} PUBLIC ${LibArchive_INCLUDE_DIRS} ${BZIP2_INCLUDE_DIRS}
                                                ${QELVAN_ZSTD_INCLUDE_DIRS})
    target_link_libraries(${target} PUBLIC ZLIB::ZLIB ${CMAKE_DL_LIBS})
    target_compile_definitions(${target} PRIVATE QELVAN_HAVE_LIBARCHIVE QELVAN_HAVE_BZIP2 QELVAN_HAVE_ZSTD
                                                 QELVAN_LIBARCHIVE_SONAME="${archive_soname}"
                                                 QELVAN_BZIP2_SONAME="${bzip2_soname}"
                                                 QELVAN_ZSTD_SONAME="${zstd_soname}")
  endif()
endfunction()
