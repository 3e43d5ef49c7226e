# qelvan_link_compression(TARGET): gzip through zlib on both targets (the
# Windows build links MinGW's static zlib, libz-mingw-w64-dev); natively
# bzip2 through libbz2 (QELVAN_HAVE_BZIP2), zstd through libzstd
# (QELVAN_HAVE_ZSTD) and Unix compress through libarchive
# (QELVAN_HAVE_LIBARCHIVE). The stream libraries are used directly so that a
# cut stream or bytes after the last one are told.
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
    target_link_libraries(${target} PUBLIC ZLIB::ZLIB LibArchive::LibArchive BZip2::BZip2 PkgConfig::QELVAN_ZSTD)
    target_compile_definitions(${target} PRIVATE QELVAN_HAVE_LIBARCHIVE QELVAN_HAVE_BZIP2 QELVAN_HAVE_ZSTD)
  endif()
endfunction()
