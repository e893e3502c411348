# Cross-compiles Spektrel for 32-bit Windows hosts with Debian's MinGW-w64
# (g++-mingw-w64-i686-posix): the spektrel.dll that a 32-bit instrument
# program loads. The library's own arithmetic is held to SSE2 on this
# processor by the top-level CMakeLists.txt, as on every 32-bit x86 target.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(SPEKTREL_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
