# What the MinGW-w64 toolchain files share. Each sets QELVAN32_MINGW_TARGET
# (the compilers' target triplet) and CMAKE_SYSTEM_PROCESSOR, then includes
# this file; tests run under Wine.
set(CMAKE_SYSTEM_NAME Windows)

# The -posix compilers: their libstdc++ has std::thread and std::mutex.
set(CMAKE_C_COMPILER ${QELVAN32_MINGW_TARGET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QELVAN32_MINGW_TARGET}-g++-posix)
set(CMAKE_RC_COMPILER ${QELVAN32_MINGW_TARGET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QELVAN32_MINGW_TARGET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# ctest runs the Windows programs through a wrapper that keeps Wine's
# background processes off ctest's pipes. Wine starts a 64-bit program with
# its 64-bit loader, which needs a 64-bit prefix.
find_program(QELVAN32_WINE wine)
if(QELVAN32_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
endif()
