# Cross-building one static 64-bit Windows executable with Debian's mingw-w64 compilers (the
# posix thread model, which std::thread needs). Debian has no mingw-w64 builds of SDL 2, libpng
# or GoogleTest: scripts/windows-deps builds them into the user's cache, one folder a version.
# What the build runs (the media generator, the test listing, the tests) runs under Wine, in a
# Wine prefix of the build tree's own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

include(${CMAKE_CURRENT_LIST_DIR}/versions.cmake)
if(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
  set(walkthrough_cache "$ENV{XDG_CACHE_HOME}/walkthrough")
else()
  set(walkthrough_cache "$ENV{HOME}/.cache/walkthrough")
endif()
set(walkthrough_mingw_prefixes
  "${walkthrough_cache}/sdl-${WALKTHROUGH_SDL_VERSION}-mingw-w64/prefix"
  "${walkthrough_cache}/libpng-${WALKTHROUGH_PNG_VERSION}-mingw-w64/prefix"
  "${walkthrough_cache}/googletest-${WALKTHROUGH_GTEST_VERSION}-mingw-w64/prefix")
foreach(prefix IN LISTS walkthrough_mingw_prefixes)
  if(NOT EXISTS "${prefix}/.complete")
    message(FATAL_ERROR "${prefix} is not built: run scripts/windows-deps first")
  endif()
endforeach()

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${walkthrough_mingw_prefixes})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config sees only what was built for Windows, never the host's libraries.
list(TRANSFORM walkthrough_mingw_prefixes APPEND /lib/pkgconfig OUTPUT_VARIABLE walkthrough_pkgconfig)
string(JOIN : walkthrough_pkgconfig_path ${walkthrough_pkgconfig})
set(ENV{PKG_CONFIG_LIBDIR} "${walkthrough_pkgconfig_path}")
# zlib's static archive, not its import library: the executable carries no DLL of its own.
set(ZLIB_LIBRARY /usr/x86_64-w64-mingw32/lib/libz.a CACHE FILEPATH "zlib for libpng")
set(ZLIB_INCLUDE_DIR /usr/x86_64-w64-mingw32/include CACHE PATH "zlib's headers")

# -static: the C++ runtime and winpthreads are linked in, so the executable runs on a bare
# Windows. GCC spills AVX registers with aligned moves to stack slots that 64-bit Windows
# aligns to 16 bytes only; the assembler turns them into unaligned ones.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
# mingw-w64 declares localtime_r and the other POSIX reentrant functions only when asked.
set(CMAKE_CXX_FLAGS_INIT "-Wa,-muse-unaligned-vector-move -D_POSIX_THREAD_SAFE_FUNCTIONS")
set(CMAKE_C_FLAGS_INIT -Wa,-muse-unaligned-vector-move)

# Every Wine process of the build tree shares its prefix and a wine server started ahead of
# them (cmake/wine-run), so that none waits for another's server to exit.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/wine-run" "${CMAKE_BINARY_DIR}/wineprefix")
