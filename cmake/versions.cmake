# The libraries built from Debian's sources where Debian has no build of them: SDL for the
# browser (scripts/web) and SDL, libpng and GoogleTest for Windows (scripts/windows-deps). Read
# by the Windows toolchain and by scripts/lib.sh's version_of.
set(WALKTHROUGH_SDL_VERSION 2.26.5)
set(WALKTHROUGH_PNG_VERSION 1.6.39)
set(WALKTHROUGH_GTEST_VERSION 1.12.1)
