# Cross-building for 64-bit ARM Linux with Debian's aarch64-linux-gnu compilers and the arm64
# libraries installed beside the host's (dpkg --add-architecture arm64). What the build runs
# (the media generator, the test listing, the tests) runs under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
# The cross toolchain's own files, then the multiarch tree of the arm64 packages.
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
# "-L /": the arm64 loader and libc that the packages installed, of the same version as the
# libraries linked against. The cross toolchain's tree (/usr/aarch64-linux-gnu) carries a libc
# of another version, under which threaded programs hang.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /)
