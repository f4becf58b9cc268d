# Cross build for 64-bit Arm Linux with Debian's cross compiler
# (g++-aarch64-linux-gnu); the tests run under qemu's user-mode emulator
# (qemu-user), which CTest puts in front of every test binary.
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
# `make test-arm64` does this, builds GoogleTest from its sources with the
# cross compiler and runs the tests.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# Headers, libraries and packages from the arm64 root only; programs (tmux,
# groff, gzip) from the machine's own.
set(TARNWICK_ARM64_ROOT /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH ${TARNWICK_ARM64_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The emulator runs the arm64 loader, which loads the program and its
# libraries from the root. (qemu's own -L would find them too, but it also
# shows the root's files in place of the machine's: "/" would list the root.)
find_program(TARNWICK_QEMU_AARCH64 qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${TARNWICK_QEMU_AARCH64}
    ${TARNWICK_ARM64_ROOT}/lib/ld-linux-aarch64.so.1 --library-path ${TARNWICK_ARM64_ROOT}/lib)
