# Cross-build for 64-bit x86 Windows with MinGW-w64; tests run under 64-bit
# Wine.
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(QELVAN32_MINGW_TARGET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
