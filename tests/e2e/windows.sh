#!/usr/bin/env bash
# End-to-end tests of the Windows build under Wine on a virtual X display: the first frame is
# the capture tool's start pose, W walks, Escape ends with status 0, on the surface path that
# Wine's software OpenGL calls for; the same from a folder whose name is not ASCII, and the
# capture tool from there; --help through a pipe; Ctrl+C.
#
#   tests/e2e/windows.sh BIN_DIR WINE_RUN PREFIX
#
# WINE_RUN is cmake/wine-run; PREFIX a Wine prefix of the suite's own, whose desktop is set to
# 800 x 600 so that the program covers it as it covers a Linux desktop (run on Wine's default
# desktop it opens a 1024 x 768 window whatever the screen).
exe=.exe
source "$(dirname "$0")/lib.sh"
wine_run=$(realpath "$2")
prefix=$3
# Wine reads the command line and file names in the locale's character set.
export LC_ALL=C.UTF-8

wine() { "$wine_run" "$prefix" "$@"; }
windows_path() { local path=$1; echo "Z:${path//\//\\}"; }

# The display first, and a server of the prefix's own started under it: Wine's services and
# its desktop take the display that the server began with, and a fresh prefix's first window
# fails to be made if they began without one.
start_display 800x600
WINEPREFIX=$prefix /usr/lib/wine/wineserver -k >/dev/null 2>&1
WINEPREFIX=$prefix /usr/lib/wine/wineserver -w >/dev/null 2>&1

wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1 &&
  wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 800x600 /f >/dev/null 2>&1 ||
  { echo "FAIL: cannot set the Wine prefix's desktop"; exit 1; }

# A copy of the program, the capture tool and the media in a folder named in UTF-8.
unicode="$work/wälk"
mkdir -p "$unicode"
cp "$bin"/walkthrough.exe "$bin"/walkthrough-capture.exe "$bin"/*.bmp "$bin"/*.wav "$unicode"/

# The capture tool's start pose, from the copy: it finds its media beside itself.
(cd "$work" && wine "$unicode/walkthrough-capture.exe" --out capture --pose 1,1.3,0,90,0) \
  >"$work/out.txt" 2>"$work/err.txt"
status=$?
start_pose="$work/capture/pose-1.png"
[ "$status" -eq 0 ] && [ -s "$start_pose" ] &&
  pass "the capture tool in $(basename "$unicode")/ reads its media and writes the start pose" ||
  fail "capture tool in $(basename "$unicode")/: $(said $status)"

walk() {  # walk LABEL DIR [ARGUMENT]...: the program in DIR, first frame, W, Escape
  local label=$1 dir=$2
  shift 2
  wine "$(windows_path "$dir/walkthrough.exe")" "$@" >"$work/out.txt" 2>"$work/err.txt" &
  pid=$!
  if ! first_frame_and_walk "$label" 100; then
    fail "$label: no first frame of the start pose ($d pixels differ): $(said)"
  fi
  xdotool key Escape
  wait_for_exit 10000
  [ "$status" -eq 0 ] && pass "$label: Escape ends with status 0" ||
    fail "$label: Escape: $(said $status)"
}
walk "from the build" "$bin" --stats
# Wine's OpenGL is the host's, here Mesa's llvmpipe: the same rule as on Linux takes the surface.
grep -q '^present: surface' "$work/out.txt" &&
  pass "on Wine's software OpenGL the surface path was chosen: $(head -n1 "$work/out.txt" | tr -d '\r')" ||
  fail "on Wine's software OpenGL: $(head -n1 "$work/out.txt")"
walk "from $(basename "$unicode")/" "$unicode"

# A GUI program, it still prints what it is asked for into a pipe.
wine "$(windows_path "$bin/walkthrough.exe")" --help 2>&1 | cat >"$work/help.txt"
status=${PIPESTATUS[0]}
[ "$status" -eq 0 ] && head -n1 "$work/help.txt" | grep -q '^usage: walkthrough ' &&
  pass "--help prints through a pipe" ||
  fail "--help through a pipe: status $status, $(head -c 200 "$work/help.txt")"

# Ctrl+C at a terminal (Wine makes the console's Ctrl+C event of SIGINT) ends the walk as
# Escape does, status 0; while a message box waits, it ends the program at once with 128 + 2
# (Wine's own handler would end it with 0 there). On a loaded machine the wine server may
# finish that exit by SIGKILL, and the Unix side sees 137 for it. With job control, as at a terminal: a script's
# background job would ignore SIGINT; it goes to the job's process group, as a terminal's does.
# Wine sends that event to console programs only; Windows sends it to every program attached
# to the console, as the GUI program is to the one it was started from. So these run a copy
# whose header says console program, the same code otherwise.
console_copy() {  # console_copy DIR: DIR/walkthrough.exe, its PE subsystem set to console (3)
  mkdir -p "$1"
  cp "$bin/walkthrough.exe" "$1/"
  local header
  header=$(od -An -t u4 -j 60 -N 4 "$1/walkthrough.exe" | tr -d ' ')
  # The optional header follows the 4-byte signature and the 20-byte file header; its
  # subsystem field is 68 bytes in.
  printf '\003' | dd of="$1/walkthrough.exe" bs=1 seek=$((header + 24 + 68)) conv=notrunc status=none
}
ctrl_c() {  # ctrl_c LABEL DIR "EXPECTED-STATUS..." WAIT-FOR...
  local label=$1 dir=$2 expected=$3
  shift 3
  set -m
  wine "$(windows_path "$dir/walkthrough.exe")" >"$work/out.txt" 2>"$work/err.txt" &
  pid=$!
  set +m
  if "$@"; then
    kill -INT -- "-$pid"
    wait_for_exit 10000
    [[ " $expected " == *" $status "* ]] && pass "$label: Ctrl+C ends it with status $status" ||
      fail "$label: Ctrl+C: $(said $status), not $expected"
  else
    fail "$label: it never showed what Ctrl+C was to end: $(said)"
    wait_for_exit 0
  fi
}
box_shown() {  # the start-up failure's message box, titled walkthrough
  for _ in $(seq 200); do
    xdotool search --name '^walkthrough$' >/dev/null 2>&1 && return 0
    sleep 0.05
  done
  return 1
}
console_copy "$work/console"
cp "$bin"/*.bmp "$bin"/*.wav "$work/console/"
ctrl_c "walking" "$work/console" 0 wait_for_picture less 4800 "$start_pose" "$work/first.png" 100
console_copy "$work/no-media"
ctrl_c "a message box waiting" "$work/no-media" "130 137" box_shown

stop_display
finish
