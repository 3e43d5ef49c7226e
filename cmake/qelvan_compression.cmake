# qelvan_link_compression(TARGET): gzip through zlib on both targets (the
# Windows build links MinGW's static zlib, libz-mingw-w64-dev); natively
# bzip2 through libbz2 (QELVAN_HAVE_BZIP2) and zstd through libzstd
# (QELVAN_HAVE_ZSTD), used directly so that a cut stream or bytes after the
# last one are told, and Unix compress through libarchive
# (QELVAN_HAVE_LIBARCHIVE). libarchive is not linked: the program loads it
# on its first call (rinex/archive_on_demand_posix.cpp), so that a run that
# meets no such file does not pay for loading it and what it brings.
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
    # The name the loader knows the library by: libarchive.so.13 from
    # libarchive.so.13.6.2.
    file(REAL_PATH "${LibArchive_LIBRARIES}" archive_file)
    get_filename_component(archive_file "${archive_file}" NAME)
    string(REGEX REPLACE "(\\.so\\.[0-9]+).*$" "\\1" archive_soname "${archive_file}")
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tools/qelvan/rinex/archive_on_demand_posix.cpp)
    target_include_directories(${target} PUBLIC ${LibArchive_INCLUDE_DIRS})
    target_link_libraries(${target} PUBLIC ZLIB::ZLIB BZip2::BZip2 PkgConfig::QELVAN_ZSTD ${CMAKE_DL_LIBS})
    target_compile_definitions(${target} PRIVATE QELVAN_HAVE_LIBARCHIVE QELVAN_HAVE_BZIP2 QELVAN_HAVE_ZSTD
                                                 QELVAN_LIBARCHIVE_SONAME="${archive_soname}")
  endif()
endfunction()
