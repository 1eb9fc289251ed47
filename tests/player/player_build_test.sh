#!/usr/bin/env bash
# The player's build (preset player, what scripts/run builds) on a clean build folder: it
# configures without GoogleTest and without looking for the benchmarks' libraries, and what it
# builds is the program, the capture tool and the generators of their files, nothing more.
#
#   tests/player/player_build_test.sh SOURCE_DIR WORK_DIR
set -uo pipefail
source=$1
build=$2/player-build
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }
command -v ninja >/dev/null || { echo "FAIL: ninja is not installed (scripts/setup --tests)"; exit 1; }

rm -rf "$build"
# GoogleTest made unfindable: a configure that asks for it fails.
if (cd "$source" && cmake --preset player -B "$build" -G Ninja \
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON) >"$2/player-configure.log" 2>&1; then
  pass "the player configures without GoogleTest"
else
  fail "the player's configure failed: $(tail -n 20 "$2/player-configure.log")"
  exit 1
fi
# What configure looked for stays in the cache: no GoogleTest, no OSMesa.
looked=$(grep -E '^(GTest|OSMESA|pkgcfg_lib_OSMESA|__pkg_config_checked_OSMESA)' "$build/CMakeCache.txt")
[ -z "$looked" ] && pass "nothing of the tests' libraries was looked for" ||
  fail "the player's configure looked for: $(tr '\n' ' ' <<<"$looked")"

# The executables the default target builds, as the build graph has them.
built=$(ninja -C "$build" -t query all | sed -n 's/^    \(bin\/[^ ]*\|tools\/[^ ]*\)$/\1/p' | sort)
expected=$(printf '%s\n' bin/walkthrough bin/walkthrough-capture tools/make-icons tools/make-media | sort)
[ "$built" = "$expected" ] && pass "it builds only $(tr '\n' ' ' <<<"$built")" ||
  fail "it builds $(tr '\n' ' ' <<<"$built"), not only $(tr '\n' ' ' <<<"$expected")"
extra=$(ninja -C "$build" -t query all | grep -E '^    .*(test|bench|fake|gtest|xprobe)' | tr -d ' ')
[ -z "$extra" ] && pass "no test or benchmark library" ||
  fail "it builds test or benchmark parts: $(tr '\n' ' ' <<<"$extra")"

rm -rf "$build"
[ "$failures" -eq 0 ] && echo "all player build tests passed" || echo "$failures player build tests failed"
exit "$failures"
