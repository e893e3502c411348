# Cross-compiles Spektrel for 64-bit ARM Linux with Debian's cross compiler
# (g++-aarch64-linux-gnu); the programs run under user-mode QEMU (qemu-user)
# with the cross sysroot as their root for libraries.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(SPEKTREL_CROSS_TRIPLET aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${SPEKTREL_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${SPEKTREL_CROSS_TRIPLET}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${SPEKTREL_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/${SPEKTREL_CROSS_TRIPLET})
