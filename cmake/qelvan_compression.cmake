# qelvan_link_compression(TARGET): gzip through zlib on both targets (the
# Windows build links MinGW's static zlib, libz-mingw-w64-dev) and Unix
# compress, bzip2 and zstd through libarchive natively
# (QELVAN_HAVE_LIBARCHIVE): Debian's libarchive13 carries libbz2 and libzstd,
# so no other -dev package is needed.
function(qelvan_link_compression target)
  if(QELVAN32_WINDOWS)
    find_library(QELVAN_ZLIB NAMES libz.a z REQUIRED)
    find_path(QELVAN_ZLIB_INCLUDE zlib.h REQUIRED)
    target_include_directories(${target} PUBLIC ${QELVAN_ZLIB_INCLUDE})
    target_link_libraries(${target} PUBLIC ${QELVAN_ZLIB})
  else()
    find_package(ZLIB REQUIRED)
    find_package(LibArchive REQUIRED)
    target_link_libraries(${target} PUBLIC ZLIB::ZLIB LibArchive::LibArchive)
    target_compile_definitions(${target} PRIVATE QELVAN_HAVE_LIBARCHIVE)
  endif()
endfunction()
