#!/usr/bin/env bash
# End-to-end tests of the settings screen: F1 opens it over the walk, the right arrow raises
# the mouse's sensitivity a step, F1 closes it; walkthrough.conf (under a config folder of the
# test's own) holds the new value with the user's lines kept, and the next start turns the
# view by it: the same 100 counts of the mouse turn 35 degrees, where 0.3 turns 30.
#
#   tests/e2e/settings.sh BIN_DIR XPROBE
source "$(dirname "$0")/lib.sh"

reference_start_pose
for yaw in 55 60; do  # the start's 90 degrees less 100 counts at 0.35 and at 0.3
  "$bin/walkthrough-capture" --out "$work/yaw-$yaw" --pose "1,1.3,0,$yaw,0" >/dev/null ||
    fail "capture tool at yaw $yaw"
done
export XDG_CONFIG_HOME="$work/config"
conf="$XDG_CONFIG_HOME/walkthrough/walkthrough.conf"
mkdir -p "$(dirname "$conf")"
printf '# my own settings\n\nfov = 60  # as it was\n' >"$conf"

start_display 800x600

# wait_for_line TEXT MS: until walkthrough.conf holds the line TEXT.
wait_for_line() {
  local deadline=$(($(date +%s%3N) + $2))
  until grep -qxF -- "$1" "$conf" 2>/dev/null; do
    [ "$(date +%s%3N)" -lt "$deadline" ] || return 1
    sleep 0.02
  done
}

# 1. F1, Right, F1: the value in the file, the picture as it was, the walk goes on to Escape.
start "" --grab-mouse no
if shown Form1 && wait_for_picture less 4800 "$start_pose" "$work/first.png"; then
  xdotool key F1
  wait_for_picture more 20000 "$work/first.png" "$work/open.png" &&
    pass "F1 opens the screen over the picture ($d pixels changed)" ||
    fail "F1 changed only $d pixels"
  xdotool key Right
  wait_for_line "mouse-sensitivity = 0.35" 10000 &&
    pass "the right arrow raises the sensitivity, saved at once" ||
    fail "walkthrough.conf holds: $(tr '\n' '|' <"$conf"); $(said)"
  [ "$(head -n3 "$conf")" = "$(printf '# my own settings\n\nfov = 60  # as it was')" ] &&
    pass "the user's own lines are kept" || fail "walkthrough.conf holds: $(tr '\n' '|' <"$conf")"
  ls -A "$(dirname "$conf")" | grep -qvx walkthrough.conf &&
    fail "left in the config folder: $(ls -A "$(dirname "$conf")" | tr '\n' ' ')" ||
    pass "no temporary file is left in the config folder"
  xdotool key F1
  wait_for_picture less 4800 "$start_pose" "$work/closed.png" &&
    pass "F1 closes it: the start pose again ($d pixels differ)" ||
    fail "after F1 again $d pixels differ from the start pose"
  xdotool key Escape
  wait_for_exit 5000
  [ "$status" -eq 0 ] && pass "Escape with the screen closed ends the walk, status 0" ||
    fail "Escape: $(said $status)"
else
  fail "no first frame of the start pose (${d:-no picture} pixels differ): $(said)"
  wait_for_exit 0
fi

# 2. The next start takes the saved value: 100 counts to the right turn to the yaw it gives.
# The pointer is left free (no capture, whose first motion is dropped as the pointer's jump)
# and stands in the window before it opens, so that the one motion is the test's.
turns_to() {  # turns_to LABEL YAW [OPTION]...
  local label=$1 yaw=$2
  shift 2
  xdotool mousemove 400 300
  start "" --grab-mouse no "$@"
  if shown Form1 && wait_for_picture less 4800 "$start_pose" "$work/first.png"; then
    xdotool mousemove_relative -- 100 0
    wait_for_picture less 4800 "$work/yaw-$yaw/pose-1.png" "$work/turned.png" &&
      pass "$label: 100 counts turn the view to $yaw degrees ($d pixels differ)" ||
      fail "$label: after 100 counts $d pixels differ from the view at $yaw degrees"
    xdotool key Escape
    wait_for_exit 5000
  else
    fail "$label: no first frame of the start pose (${d:-no picture} pixels differ): $(said)"
    wait_for_exit 0
  fi
}
turns_to "the saved sensitivity" 55
turns_to "the old sensitivity, on the command line" 60 --mouse-sensitivity 0.3

finish
