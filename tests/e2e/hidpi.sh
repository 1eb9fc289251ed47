#!/usr/bin/env bash
# End-to-end tests of a scaled desktop: a Wayland output at scale 2, whose windows have twice as
# many pixels a side as points. The window asks for its pixels, so that the picture fills the
# output at its full 800 x 600 instead of being drawn at 400 x 300 and scaled up by the
# compositor (which leaves thousands of pixels blurred).
#
#   tests/e2e/hidpi.sh BIN_DIR XPROBE
source "$(dirname "$0")/lib.sh"

reference_start_pose

# weston nested in a display of the suite's own, for its input and its screenshots: 400 x 300
# points at scale 2 make an X window of 800 x 600.
start_display 800x600
start_weston 400 300 --scale=2

# scaled_walk LABEL PRESENT-LINE [OPTION]...: the first frame at full pixel size, the line
# --stats prints first, and Escape ends.
scaled_walk() {
  local label=$1 present=$2
  shift 2
  start_command env -u DISPLAY WAYLAND_DISPLAY=walkthrough-e2e "$bin/walkthrough" --stats "$@"
  # 0 pixels differ where the picture has the output's pixels.
  if wait_for_picture less 480 "$start_pose" "$work/first.png" 100; then
    pass "$label: the first frame fills the output at its pixels ($d pixels differ)"
  else
    fail "$label: the first frame is not the start pose at 800 x 600 (${d:-no picture} pixels differ): $(said)"
  fi
  xdotool key Escape
  wait_for_exit 5000
  [ "$status" -eq 0 ] && pass "$label: Escape ends with status 0" ||
    fail "$label: Escape: $(said $status)"
  grep -q "^present: gl, $present (Wayland: " "$work/out.txt" &&
    pass "$label: $(head -n1 "$work/out.txt")" || fail "$label: $(head -n1 "$work/out.txt")"
}
scaled_walk "Wayland at scale 2" "vertical sync"
scaled_walk "Wayland at scale 2, --frame-cap off" "unpaced" --frame-cap off
scaled_walk "Wayland at scale 2, --frame-cap 30" "vertical sync, at most 30 a second" --frame-cap 30
stop_display

finish
