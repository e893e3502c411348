# What every MinGW-w64 cross build of Spektrel shares; the toolchain file of
# each processor sets SPEKTREL_MINGW_TRIPLET and CMAKE_SYSTEM_PROCESSOR and
# includes this file. The POSIX threading variant is used for every compiler
# so that the library, GoogleTest, the test programs and any threaded tool
# around the library share one runtime; the library itself starts no threads.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${SPEKTREL_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SPEKTREL_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${SPEKTREL_MINGW_TRIPLET}-windres)

# Headers and libraries come from the MinGW-w64 sysroot only; build tools
# (python3 for the table check, cmake itself) are the build machine's.
set(CMAKE_FIND_ROOT_PATH /usr/${SPEKTREL_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every program links the GCC, C++ and threading runtimes statically, so that
# it runs on a bare Windows (or Wine) with system DLLs only and finds no other
# copy of libstdc++ first on the PATH.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
