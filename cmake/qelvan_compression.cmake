# qelvan_link_compression(TARGET): gzip through zlib on both targets (the
# Windows build links MinGW's static zlib, libz-mingw-w64-dev) and Unix
# compress, bzip2 and zstd through libarchive natively
# (QELVAN_HAVE_LIBARCHIVE): Debian's libarchive13 carries libbz2 and libzstd,
# so no other -dev package is needed. libarchive is not linked: the program
# loads it on its first call (rinex/archive_on_demand_posix.cpp), so that a
# run that meets no such file does not pay for loading it and what it brings.
function(qelvan_link_compression target)
  if(QELVAN32_WINDOWS)
    find_library(QELVAN_ZLIB NAMES libz.a z REQUIRED)
    find_path(QELVAN_ZLIB_INCLUDE zlib.h REQUIRED)
    target_include_directories(${target} PUBLIC ${QELVAN_ZLIB_INCLUDE})
    target_link_libraries(${target} PUBLIC ${QELVAN_ZLIB})
  else()
    find_package(ZLIB REQUIRED)
    find_package(LibArchive REQUIRED)
    # The name the loader knows the library by: libarchive.so.13 from
    # libarchive.so.13.6.2.
    file(REAL_PATH "${LibArchive_LIBRARIES}" archive_file)
    get_filename_component(archive_file "${archive_file}" NAME)
    string(REGEX REPLACE "(\\.so\\.[0-9]+).*$" "\\1" archive_soname "${archive_file}")
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tools/qelvan/rinex/archive_on_demand_posix.cpp)
    target_include_directories(${target} PUBLIC ${LibArchive_INCLUDE_DIRS})
    target_link_libraries(${target} PUBLIC ZLIB::ZLIB ${CMAKE_DL_LIBS})
    target_compile_definitions(${target} PRIVATE QELVAN_HAVE_LIBARCHIVE
                                                 QELVAN_LIBARCHIVE_SONAME="${archive_soname}")
  endif()
endfunction()
