# lib.sh -- what the scripts, the benchmarks' scripts and the end-to-end suites share: the
# versions of the libraries built from Debian's sources, the cache they are kept in, fetching
# a Debian source package, and a virtual X display. Sourced, never run:
#
#   source "$(dirname "$0")/lib.sh"          (from scripts/; from elsewhere, the path to it)

walkthrough_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# version_of SDL|PNG|GTEST: the version the Windows and browser builds build, written once in
# cmake/versions.cmake, where the Windows toolchain reads it too.
version_of() {
  local version
  version=$(sed -n "s/^set(WALKTHROUGH_$1_VERSION \(.*\))\$/\1/p" "$walkthrough_root/cmake/versions.cmake")
  [ -n "$version" ] || { echo "lib.sh: no WALKTHROUGH_$1_VERSION in cmake/versions.cmake" >&2; return 1; }
  echo "$version"
}

# The user's cache folder for what is built once and kept: an empty XDG_CACHE_HOME counts as
# unset, as cmake/x86_64-w64-mingw32.cmake reads it.
walkthrough_cache=${XDG_CACHE_HOME:-$HOME/.cache}/walkthrough

# fetch_source PACKAGE UPSTREAM: fetches Debian's source package into
# $walkthrough_cache/source/PACKAGE once and prints the unpacked folder; fails, saying what
# Debian has, when its upstream version is not UPSTREAM. The package lists are a private copy
# of the system's sources with deb-src entries beside each deb one, so the system's apt set-up
# is left as it is.
fetch_source() {
  local package=$1 upstream=$2
  local into=$walkthrough_cache/source/$package folder lock
  # One fetch at a time: the Windows and the browser builds both want SDL's.
  mkdir -p "$into"
  exec {lock}>"$into.lock"
  flock "$lock"
  folder=$(find "$into" -maxdepth 1 -type d -name "*-$upstream*" | head -n 1)
  if [ -z "$folder" ]; then
    local apt
    apt=$(mktemp -d)
    mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/cache/archives/partial"
    if [ -f /etc/apt/sources.list ]; then
      sed -n 's/^[[:space:]]*deb[[:space:]]/&/p; s/^[[:space:]]*deb[[:space:]]/deb-src /p' \
        /etc/apt/sources.list >"$apt/sources.list"
    else
      : >"$apt/sources.list"
    fi
    local sources
    for sources in /etc/apt/sources.list.d/*.sources; do
      [ -f "$sources" ] || continue
      sed 's/^Types:[[:space:]]*deb[[:space:]]*$/Types: deb deb-src/' "$sources" \
        >"$apt/sources.list.d/$(basename "$sources")"
    done
    local options=(-q -o Dir::Etc::SourceList="$apt/sources.list"
      -o Dir::Etc::SourceParts="$apt/sources.list.d" -o Dir::State::Lists="$apt/lists"
      -o Dir::Cache="$apt/cache" -o Debug::NoLocking=1)
    # A source that cannot be reached leaves the others: whether the package came is seen
    # below. The newest version first; where its archive (a security update's) cannot be had,
    # the release's own.
    apt-get "${options[@]}" update >"$apt/update.log" 2>&1 || true
    local release
    release=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    (cd "$into" && { apt-get "${options[@]}" source "$package" ||
      { [ -n "$release" ] && apt-get "${options[@]}" source "$package/$release"; }; } \
      >"$apt/source.log" 2>&1) || true
    folder=$(find "$into" -maxdepth 1 -type d -name "*-$upstream*" | head -n 1)
    if [ -z "$folder" ]; then
      cat "$apt/update.log" "$apt/source.log" >&2
      local found
      found=$(find "$into" -mindepth 1 -maxdepth 1 -type d -printf '%f ' 2>/dev/null)
      echo "lib.sh: no $package $upstream from Debian's sources (${found:-nothing came});" \
        "cmake/versions.cmake names the versions" >&2
      rm -rf "$apt"
      exec {lock}>&-
      return 1
    fi
    rm -rf "$apt"
  fi
  exec {lock}>&-
  echo "$folder"
}

# start_xvfb WxHxDEPTH LOG: a new Xvfb that picks a free display number itself, so that
# servers started at the same moment never share one; sets DISPLAY and xvfb_pid, or says why
# not on stderr and fails. -noreset: a server that resets when its last client leaves drops a
# client that connects during the reset in the middle of its handshake.
start_xvfb() {
  local screen=$1 log=$2 number="" fd
  exec {fd}< <(exec Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 "$screen" 3>&1 \
    >"$log" 2>&1)
  xvfb_pid=$!
  # The number comes once the server listens; the pipe ends at once if it fails to start.
  read -r -t 10 -u "$fd" number || true
  exec {fd}<&-
  if ! [[ "$number" =~ ^[0-9]+$ ]]; then
    echo "Xvfb did not start: $(cat "$log")" >&2
    kill "$xvfb_pid" 2>/dev/null
    return 1
  fi
  export DISPLAY=":$number"
}
