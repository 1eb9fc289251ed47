#!/usr/bin/env bash
# End-to-end tests of the real executable on a virtual X display (800 x 600, 16-bit, no window
# manager), driven with xdotool and read back with ImageMagick.
#
#   tests/e2e/e2e.sh BIN_DIR SEND_CLOSE
set -uo pipefail

bin=$(cd "$1" && pwd)
send_close=$2
work=$(mktemp -d)
failures=0
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT

# A display number nobody uses.
for n in $(seq 80 99); do
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || { display=":$n"; break; }
done
Xvfb "$display" -screen 0 800x600x16 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
export DISPLAY=$display SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=dummy
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

# The id of the top-level window with this exact name, or nothing.
window_named() { xwininfo -root -tree 2>/dev/null | awk -v n="\"$1\":" '$2 == n {print $1; exit}'; }
wait_for_window() {
  for _ in $(seq 100); do [ -n "$(window_named "$1")" ] && return 0; sleep 0.1; done
  return 1
}
wait_for_exit() {  # pid seconds: the exit status, or 124 when it is still running
  for _ in $(seq $(($2 * 10))); do
    kill -0 "$1" 2>/dev/null || { wait "$1"; return $?; }
    sleep 0.1
  done
  kill "$1" 2>/dev/null
  return 124
}
screenshot() { import -window root -depth 8 "$1" 2>/dev/null; }
# Pixels that differ by more than a rounding of 16-bit colour.
differing() { compare -metric AE -fuzz 6% "$1" "$2" null: 2>&1 | cut -d' ' -f1; }

start() {  # starts the walk-through in directory $1 (default: the build's)
  local dir=${1:-$bin}
  "$dir/walkthrough" >"$work/out.txt" 2>"$work/err.txt" &
  pid=$!
}

"$bin/walkthrough-capture" --out "$work/capture" --pose 1,1.3,0,90,0 >/dev/null || fail "capture tool"

# 1. The first frame is the room from the start pose; W walks; the mouse turns; Escape ends.
start
if wait_for_window Form1; then
  sleep 1.5
  screenshot "$work/first.png"
  d=$(differing "$work/first.png" "$work/capture/pose-1.png")
  [ "${d%.*}" -lt 4800 ] && pass "first frame matches the start pose ($d pixels differ)" ||
    fail "first frame differs from the start pose in $d pixels"
  xdotool keydown w; sleep 0.4; xdotool keyup w; sleep 0.5
  screenshot "$work/walked.png"
  d=$(differing "$work/first.png" "$work/walked.png")
  [ "${d%.*}" -gt 50000 ] && pass "holding W moves the view ($d pixels changed)" || fail "holding W changed only $d pixels"
  # The first motion after capture is dropped as the pointer's jump; then a real turn.
  xdotool mousemove_relative -- 1 0; sleep 0.3
  screenshot "$work/walked.png"
  xdotool mousemove_relative -- 120 0; sleep 0.5
  screenshot "$work/turned.png"
  d=$(differing "$work/walked.png" "$work/turned.png")
  [ "${d%.*}" -gt 50000 ] && pass "moving the mouse turns the view ($d pixels changed)" || fail "the mouse changed only $d pixels"
  xdotool key Escape
  wait_for_exit "$pid" 5; status=$?
  [ "$status" -eq 0 ] && pass "a tap of Escape ends with status 0" || fail "Escape: status $status"
else
  fail "no window named Form1 appeared"; cat "$work/err.txt"; kill "$pid" 2>/dev/null
fi

# 2. A close request from the window system ends the process with status 0.
start
if wait_for_window Form1; then
  sleep 1
  "$send_close" Form1
  wait_for_exit "$pid" 5; status=$?
  [ "$status" -eq 0 ] && pass "a close request ends with status 0" || fail "close request: status $status"
else
  fail "no window for the close request"; kill "$pid" 2>/dev/null
fi

# 3. With no audio device, three messages in order, each a box to dismiss; the walk still works.
SDL_AUDIODRIVER=no-such-driver start
boxes=0
for _ in 1 2 3; do
  wait_for_window walkthrough || break
  sleep 0.3
  xdotool key --window "$(window_named walkthrough)" Return
  boxes=$((boxes + 1))
  for _ in $(seq 30); do [ -z "$(window_named walkthrough)" ] && break; sleep 0.1; done
done
expected=$'Error initialising: Direct Sound DS\nError initialising: Sound\nError initialising: StepSound'
got=$(grep '^Error initialising' "$work/err.txt")
[ "$boxes" -eq 3 ] && [ "$got" = "$expected" ] && pass "no audio: three boxes in order" ||
  fail "no audio: $boxes boxes, messages: $got"
if wait_for_window Form1; then
  sleep 1
  screenshot "$work/silent-first.png"
  xdotool keydown w; sleep 0.4; xdotool keyup w; sleep 0.5
  screenshot "$work/silent-walked.png"
  d=$(differing "$work/silent-first.png" "$work/silent-walked.png")
  [ "${d%.*}" -gt 50000 ] && pass "no audio: W still walks" || fail "no audio: W changed only $d pixels"
  xdotool key Escape
  wait_for_exit "$pid" 5; status=$?
  [ "$status" -eq 0 ] || fail "no audio: Escape gave status $status"
else
  fail "no audio: no window after the boxes"; kill "$pid" 2>/dev/null
fi

# 4. A missing or corrupt media file ends start-up with a non-zero status and names the file.
for case in missing corrupt; do
  dir="$work/$case"
  mkdir -p "$dir"
  cp "$bin/walkthrough" "$bin"/*.bmp "$bin"/*.wav "$dir/"
  if [ $case = missing ]; then rm "$dir/floor.bmp"; file=floor.bmp; else
    head -c 2000 /dev/urandom >"$dir/step.wav"; file=step.wav; fi
  start "$dir"
  wait_for_window walkthrough && xdotool key --window "$(window_named walkthrough)" Return
  wait_for_exit "$pid" 10; status=$?
  if [ "$status" -ne 0 ] && [ "$status" -ne 124 ] && grep -q "$file" "$work/err.txt"; then
    pass "$case $file: status $status, $(grep -m1 "$file" "$work/err.txt")"
  else
    fail "$case $file: status $status, stderr: $(cat "$work/err.txt")"
  fi
done

[ "$failures" -eq 0 ] && echo "all end-to-end tests passed" || echo "$failures end-to-end tests failed"
exit "$failures"
