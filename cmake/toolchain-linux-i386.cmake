# 32-bit x86 Linux: the shell's portable core, server, packer and unit tests at the word size of
# the Windows product (32-bit size_t and long), built with g++ -m32 against Debian's i386
# multiarch libraries. Programs run through tools/run-i386.sh: directly where the kernel runs
# 32-bit code, otherwise under qemu-i386.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_FLAGS_INIT -m32)
set(CMAKE_CXX_FLAGS_INIT -m32)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
# pkgconf's per-triplet name searches only the i386 .pc files.
set(PKG_CONFIG_EXECUTABLE /usr/bin/i386-linux-gnu-pkg-config CACHE FILEPATH "")
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tools/run-i386.sh)
