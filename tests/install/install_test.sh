#!/usr/bin/env bash
# The installed program: `cmake --install` into a temporary prefix and the .deb that cpack
# makes, checked for their layout and their desktop files, and run from where they were put:
# the capture tool finds its media, the program shows its first frame and carries its icon;
# lintian finds nothing in the .deb that an override does not explain.
#
#   tests/install/install_test.sh BIN_DIR XPROBE BUILD_DIR
source "$(dirname "$0")/../e2e/lib.sh"

build=$(cd "$3" && pwd)
app_id=io.github.walkthrough.Walkthrough
prefix="$work/prefix"
version=""

# What an install holds, and nothing else: no media, benchmark or test in games/.
expected_files() {
  printf '%s\n' games/walkthrough games/walkthrough-capture \
    share/walkthrough/{UVMAP.bmp,floor.bmp,stucco8.bmp,logoff.wav,step.wav} \
    share/applications/$app_id.desktop share/metainfo/$app_id.metainfo.xml \
    share/icons/hicolor/{48x48,256x256}/apps/$app_id.png \
    share/icons/hicolor/scalable/apps/$app_id.svg \
    share/man/man6/{walkthrough,walkthrough-capture}.6.gz \
    share/doc/walkthrough/{copyright,changelog.gz} | sort
}
files_under() { (cd "$1" && find . -type f | sed 's|^\./||' | sort); }

# The desktop entry, the metainfo and the manual pages pass their checkers; the program's page
# names its keys.
check_desktop_files() {  # check_desktop_files ROOT LABEL
  local root=$1 label=$2
  desktop-file-validate "$root/share/applications/$app_id.desktop" >"$work/check.txt" 2>&1 &&
    [ ! -s "$work/check.txt" ] && pass "$label: desktop-file-validate accepts the entry" ||
    fail "$label: desktop-file-validate: $(tr '\n' '|' <"$work/check.txt")"
  appstreamcli validate --no-net --explain "$root/share/metainfo/$app_id.metainfo.xml" \
    >"$work/check.txt" 2>&1 && pass "$label: appstreamcli validate accepts the metainfo" ||
    fail "$label: appstreamcli validate: $(tr '\n' '|' <"$work/check.txt")"
  check_manual_page "$root" walkthrough-capture "$label"
  check_manual_page "$root" walkthrough "$label"  # its text stays in $work/man.txt, for the keys
  local missing=""
  for key in W A S D Mouse Escape Alt+Enter F11 F12 PrintScreen F3; do
    grep -q "^ *.*\b$key\b" <(sed -n '/^KEYS/,/^FILES/p' "$work/man.txt") || missing+=" $key"
  done
  [ -z "$missing" ] && pass "$label: the program's manual page has every key" ||
    fail "$label: the program's manual page lacks$missing"
}

# The gzipped manual page of PROGRAM passes groff's and mandoc's checks and names every option
# of the program's --help; leaves the page as text in $work/man.txt.
check_manual_page() {  # check_manual_page ROOT PROGRAM LABEL
  local root=$1 program=$2 label="$3: $2.6.gz"
  local page="$root/share/man/man6/$program.6.gz"
  gzip -t "$page" 2>"$work/check.txt" || fail "$label: not gzipped: $(tr '\n' '|' <"$work/check.txt")"
  zcat "$page" >"$work/$program.6"
  groff -man -ww -z "$work/$program.6" >"$work/check.txt" 2>&1 && [ ! -s "$work/check.txt" ] &&
    pass "$label: groff -ww finds nothing to warn of" ||
    fail "$label: groff -man -ww: $(tr '\n' '|' <"$work/check.txt")"
  if command -v mandoc >/dev/null; then
    mandoc -T lint "$work/$program.6" >"$work/check.txt" 2>&1 &&
      pass "$label: mandoc -T lint finds nothing" ||
      fail "$label: mandoc -T lint: $(tr '\n' '|' <"$work/check.txt")"
  fi
  MANWIDTH=200 man -l "$page" 2>&1 | sed 's/\x1b\[[0-9;]*m//g; s/.\x08//g' >"$work/man.txt"
  local missing=""
  for option in $("$root/games/$program" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
    grep -q -- "^ *$option\b" "$work/man.txt" || missing+=" $option"
  done
  [ -z "$missing" ] && pass "$label: names every option of --help" ||
    fail "$label: lacks$missing"
}

# The capture tool run from ROOT finds its media there: the start pose, as the build's.
check_capture() {  # check_capture COMMAND LABEL
  local label=$2
  rm -rf "$work/installed-capture"
  "$1" --out "$work/installed-capture" --pose 1,1.3,0,90,0 >"$work/out.txt" 2>"$work/err.txt"
  local status=$?
  [ "$status" -eq 0 ] && [ "$(differing "$start_pose" "$work/installed-capture/pose-1.png")" = 0 ] &&
    pass "$label: walkthrough-capture finds its media and draws the start pose" ||
    fail "$label: walkthrough-capture: $(said $status)"
}

# Width, height, then ARGB pixels, each cut to R5G6B5: the icon's own depth, which the file
# and SDL widen to 8 bits a channel with different rounding.
to_565() {
  awk 'NR <= 2 { print; next }
       { printf "%d %d %d\n", int($1 / 524288) % 32, int($1 / 1024) % 64, int($1 / 8) % 32 }'
}

# The program started as COMMAND shows the start pose, carries the 48-pixel icon as
# _NET_WM_ICON pixel for pixel, and ends on Escape.
check_program() {  # check_program ICON LABEL COMMAND...
  local icon=$1 label=$2
  shift 2
  start_command "$@"
  d=""
  if shown Form1 && wait_for_picture less 4800 "$start_pose" "$work/first.png"; then
    pass "$label: the first frame is the start pose ($d pixels differ)"
    local window
    window=$("$xprobe" wait Form1)
    xprop -id "$window" -notype 32c _NET_WM_ICON | sed 's/^[^=]*= *//; s/, /\n/g' |
      to_565 >"$work/window-icon.txt"
    { echo 48; echo 48; convert "$icon" -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}' |
      while read -r hex; do echo $((0xFF${hex#\#})); done; } | to_565 >"$work/file-icon.txt"
    cmp -s "$work/window-icon.txt" "$work/file-icon.txt" &&
      pass "$label: the window's _NET_WM_ICON is the 48-pixel icon" ||
      fail "$label: _NET_WM_ICON is not the icon: $(head -c 80 "$work/window-icon.txt" | tr '\n' ' ')"
    xdotool key Escape
    wait_for_exit 5000
    [ "$status" -eq 0 ] && pass "$label: Escape ends it with status 0" ||
      fail "$label: Escape: $(said $status)"
  else
    wait_for_exit 0
    fail "$label: no first frame of the start pose (${d:-no picture} pixels differ): $(said $status)"
  fi
}

reference_start_pose
start_display 800x600

# 1. cmake --install into a prefix.
if cmake --install "$build" --prefix "$prefix" >"$work/install.txt" 2>&1; then
  [ "$(files_under "$prefix")" = "$(expected_files)" ] &&
    pass "the prefix holds the program, its tool, the media in share/walkthrough and the desktop's files" ||
    fail "the prefix's files differ: $(diff <(expected_files) <(files_under "$prefix") | grep '^[<>]' | tr '\n' ' ')"
  check_desktop_files "$prefix" prefix
  # One version everywhere: the program's, the manual page's and the metainfo's release.
  version=$("$prefix/games/walkthrough" --version 2>"$work/err.txt")
  status=$?
  version=${version#walkthrough }
  [ "$status" -eq 0 ] && [[ "$version" =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] &&
    zgrep -q "^\.TH WALKTHROUGH 6 .* \"walkthrough $version\"" "$prefix/share/man/man6/walkthrough.6.gz" &&
    zgrep -q "^\.TH WALKTHROUGH-CAPTURE 6 .* \"walkthrough $version\"" \
      "$prefix/share/man/man6/walkthrough-capture.6.gz" &&
    zgrep -q "^walkthrough ($version) " "$prefix/share/doc/walkthrough/changelog.gz" &&
    grep -q "<release version=\"$version\"" "$prefix/share/metainfo/$app_id.metainfo.xml" &&
    pass "--version says $version, as the manual pages, the changelog and the metainfo do" ||
    fail "--version: \"$version\", $(said $status)"
  check_capture "$prefix/games/walkthrough-capture" prefix
  check_program "$prefix/share/icons/hicolor/48x48/apps/$app_id.png" prefix "$prefix/games/walkthrough"
  # Without its icon the program runs all the same.
  rm "$prefix/share/icons/hicolor/48x48/apps/$app_id.png"
  start_command "$prefix/games/walkthrough"
  d=""
  if shown Form1 && wait_for_picture less 4800 "$start_pose" "$work/first.png"; then
    pass "without its icon the program shows its first frame"
    xdotool key Escape
    wait_for_exit 5000
    [ "$status" -eq 0 ] || fail "without its icon: Escape: $(said $status)"
  else
    wait_for_exit 0
    fail "without its icon: no first frame (${d:-no picture} pixels differ): $(said $status)"
  fi
else
  fail "cmake --install: $(tr '\n' '|' <"$work/install.txt")"
fi

# 2. The .deb: what it holds, what it needs, and the program run from it by its menu entry.
if cpack --config "$build/CPackConfig.cmake" -B "$work/deb" >"$work/cpack.txt" 2>&1; then
  deb=$(ls "$work"/deb/walkthrough_*.deb)
  [ "$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $NF}' | sed 's|^\./usr/||' | sort)" = "$(expected_files)" ] &&
    pass "the .deb holds the same files under /usr" ||
    fail "the .deb's files: $(dpkg-deb -c "$deb" | awk '{print $NF}' | tr '\n' ' ')"
  depends=$(dpkg-deb -f "$deb" Depends)
  missing=""
  for library in libc6 libsdl2-2.0-0 libpng16-16 libx11-6 libstdc++6; do
    [[ ",$depends" == *", $library"* || "$depends" == "$library"* ]] || missing+=" $library"
  done
  [ -z "$missing" ] && [ "$(dpkg-deb -f "$deb" Section)" = games ] &&
    [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] && pass "Depends: $depends" ||
    fail "Depends lacks$missing, Section $(dpkg-deb -f "$deb" Section), Version $(dpkg-deb -f "$deb" Version): $depends"
  # lintian, Debian's own checks: no error or warning, and every override has its reason in
  # a comment above it.
  lintian --fail-on error,warning --show-overrides "$deb" >"$work/lintian.txt" 2>&1
  status=$?
  grep -v '^running with root privileges' "$work/lintian.txt" >"$work/lintian-tags.txt"
  [ "$status" -eq 0 ] && ! grep -q '^[EW]: ' "$work/lintian-tags.txt" &&
    pass "lintian finds no error or warning ($(grep -c '^O: ' "$work/lintian-tags.txt") overridden)" ||
    fail "lintian: status $status: $(tr '\n' '|' <"$work/lintian-tags.txt")"
  overrides=$(dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/lintian/overrides/walkthrough 2>/dev/null)
  # A comment explains the overrides under it, up to a blank line.
  unexplained=$(awk '/^#/ { reason = 1; next } /^[[:space:]]*$/ { reason = 0; next }
                     !reason { print }' <<<"$overrides")
  [ -z "$unexplained" ] && pass "every lintian override has its reason" ||
    fail "lintian overrides without a reason: $unexplained"
  apt-get install --simulate "$deb" >"$work/apt.txt" 2>&1 && grep -q '^Inst walkthrough' "$work/apt.txt" &&
    pass "apt-get resolves its dependencies" ||
    fail "apt-get install --simulate: $(tr '\n' '|' <"$work/apt.txt")"
  root="$work/root"
  dpkg-deb -x "$deb" "$root"
  check_desktop_files "$root/usr" deb
  exec_line=$(sed -n 's/^Exec=//p' "$root/usr/share/applications/$app_id.desktop")
  PATH="$root/usr/games:$PATH" check_capture walkthrough-capture deb
  # shellcheck disable=SC2086 # the entry's command line, split as the desktop splits it
  PATH="$root/usr/games:$PATH" check_program "$root/usr/share/icons/hicolor/48x48/apps/$app_id.png" \
    "deb, Exec=$exec_line" $exec_line
else
  fail "cpack: $(tr '\n' '|' <"$work/cpack.txt")"
fi

finish
