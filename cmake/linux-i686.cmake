# Cross-compiles Spektrel for 32-bit x86 Linux with Debian's i686 cross
# compiler (g++-i686-linux-gnu). Debian's g++-multilib, the other way to
# -m32, cannot be installed beside the ARM cross compiler; this compiler
# makes the same code and brings its own 32-bit sysroot.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(SPEKTREL_CROSS_TRIPLET i686-linux-gnu)
set(CMAKE_C_COMPILER ${SPEKTREL_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${SPEKTREL_CROSS_TRIPLET}-g++)
# Everything built here computes in SSE2 registers: the x87 unit's extended
# precision would round differently from every other target.
set(CMAKE_C_FLAGS_INIT "-m32 -msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-m32 -msse2 -mfpmath=sse")

set(CMAKE_FIND_ROOT_PATH /usr/${SPEKTREL_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The programs run natively, through the sysroot's own dynamic loader and
# libraries: the machine needs no 32-bit C library of its own.
set(CMAKE_CROSSCOMPILING_EMULATOR
  /usr/${SPEKTREL_CROSS_TRIPLET}/lib/ld-linux.so.2 --library-path /usr/${SPEKTREL_CROSS_TRIPLET}/lib)
