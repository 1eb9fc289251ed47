#!/usr/bin/env bash
# End-to-end tests of screenshots and the frame-rate panel: F12 and PrintScreen write the back
# buffer as a PNG and print its path; a folder that cannot be written is one message and the
# walk goes on; F3 and --show-fps draw the panel in the top-left corner alone, and screenshots
# leave it out; a larger back buffer is saved at its own size; a screenshot key bound in the
# file replaces the defaults.
#
#   tests/e2e/shots.sh BIN_DIR XPROBE
source "$(dirname "$0")/lib.sh"

reference_start_pose
start_display 800x600

# The panel stays inside this rectangle of the 800 x 600 picture (it is about 250 x 46).
corner=300x60+0+0
outside_corner() { convert "$1" -fill black -draw "rectangle 0,0 299,59" "$2"; }
inside_corner() { convert "$1" -crop "$corner" +repage "$2"; }
# wait_for_lines FILE PATTERN N: until FILE holds N lines matching PATTERN (10 s at most).
wait_for_lines() {
  for _ in $(seq 200); do
    [ "$(grep -c -- "$2" "$1")" -ge "$3" ] && return 0
    sleep 0.05
  done
  return 1
}

# 1. F12 writes the start pose's back buffer into $XDG_PICTURES_DIR/walkthrough and prints the
# path; F12 and PrintScreen in the same second write two files.
pictures="$work/pictures"
XDG_PICTURES_DIR=$pictures start
if shown Form1 && wait_for_picture less 4800 "$start_pose" "$work/first.png"; then
  xdotool key F12
  if wait_for_lines "$work/out.txt" '\.png$' 1; then
    shot=$(grep -m1 '\.png$' "$work/out.txt")
    size=$(identify -format '%wx%h' "$shot" 2>&1)
    d=$(differing "$start_pose" "$shot")
    case "$shot" in
      "$pictures"/walkthrough/walkthrough-[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]-[0-9][0-9]-[0-9][0-9]-[0-9][0-9].png)
        pass "F12 printed $shot" ;;
      *) fail "F12 printed '$shot', not a dated name in $pictures/walkthrough" ;;
    esac
    [ "$size" = 800x600 ] && [ "$d" -lt 100 ] &&
      pass "the screenshot is the start pose's back buffer ($size, $d pixels differ)" ||
      fail "the screenshot is $size and differs from the start pose in $d pixels"
  else
    fail "F12: no path on stdout: $(said)"
  fi
  xdotool key F12 Print
  if wait_for_lines "$work/out.txt" '\.png$' 3; then
    names=$(grep '\.png$' "$work/out.txt" | sort -u | wc -l)
    files=$(find "$pictures/walkthrough" -name 'walkthrough-*.png' -size +0 | wc -l)
    [ "$names" -eq 3 ] && [ "$files" -eq 3 ] &&
      pass "F12 and PrintScreen in a row: three files, three names" ||
      fail "three screenshots gave $names names and $files files: $(tr '\n' '|' <"$work/out.txt")"
  else
    fail "F12 and PrintScreen: $(grep -c '\.png$' "$work/out.txt") paths printed: $(said)"
  fi
  xdotool key Escape
  wait_for_exit 5000
  [ "$status" -eq 0 ] && [ ! -s "$work/err.txt" ] && pass "Escape after screenshots: status 0" ||
    fail "Escape after screenshots: $(said $status)"
else
  fail "screenshots: no first frame of the start pose (${d:-no picture} pixels differ): $(said)"
  wait_for_exit 0
fi

# 2. A folder that cannot be made (under a regular file: refused to root too) is one line on
# stderr naming it and why; the walk goes on and Escape ends it as usual.
touch "$work/a-file"
XDG_PICTURES_DIR=$work/a-file/pictures start
if shown Form1 && wait_for_picture less 4800 "$start_pose" "$work/first.png"; then
  xdotool key F12
  if wait_for_lines "$work/err.txt" "$work/a-file/pictures" 1; then
    pass "an unwritable folder: $(head -n1 "$work/err.txt")"
  else
    fail "an unwritable folder: no message: $(said)"
  fi
  xdotool keydown w
  wait_for_picture more 50000 "$work/first.png" "$work/walked.png" &&
    pass "after the failed screenshot W still walks ($d pixels changed)" ||
    fail "after the failed screenshot W changed only $d pixels"
  xdotool keyup w key Escape
  wait_for_exit 5000
  lines=$(wc -l <"$work/err.txt")
  [ "$status" -eq 0 ] && [ "$lines" -eq 1 ] && ! grep -q '\.png$' "$work/out.txt" &&
    pass "then Escape ends with status 0; one line on stderr, no path on stdout" ||
    fail "an unwritable folder: $(said $status), stdout: $(tr '\n' '|' <"$work/out.txt")"
else
  fail "unwritable folder: no first frame: $(said)"
  wait_for_exit 0
fi

# panel_only SHOT REFERENCE LABEL: the picture outside the corner is the reference's, and the
# corner is not.
panel_only() {
  outside_corner "$1" "$work/outside.png"
  outside_corner "$2" "$work/outside-reference.png"
  inside_corner "$1" "$work/inside.png"
  inside_corner "$2" "$work/inside-reference.png"
  local out in
  out=$(differing "$work/outside-reference.png" "$work/outside.png")
  in=$(differing "$work/inside-reference.png" "$work/inside.png")
  [ "$out" -eq 0 ] && [ "$in" -gt 500 ] &&
    pass "$3: $in pixels of the corner changed, none outside it" ||
    fail "$3: $in pixels changed in the corner, $out outside it"
}

# 3. F3 shows the panel over the corner alone, and a screenshot leaves it out; F3 again takes
# it away.
rm -rf "$pictures"
XDG_PICTURES_DIR=$pictures start
if shown Form1 && wait_for_picture less 4800 "$start_pose" "$work/first.png" &&
  wait_for_still "$work/still.png"; then
  cp "$work/still.png" "$work/plain.png"
  xdotool key F3
  if wait_for_picture more 500 "$work/plain.png" "$work/panel.png"; then
    panel_only "$work/panel.png" "$work/plain.png" "F3"
    xdotool key F12
    if wait_for_lines "$work/out.txt" '\.png$' 1; then
      d=$(differing "$work/plain.png" "$(grep -m1 '\.png$' "$work/out.txt")")
      [ "$d" -lt 100 ] && pass "a screenshot with the panel shown is the picture without it ($d pixels differ)" ||
        fail "a screenshot with the panel shown differs from the picture without it in $d pixels"
    else
      fail "F12 with the panel shown: no path on stdout: $(said)"
    fi
  else
    fail "F3 changed only $d pixels"
  fi
  xdotool key F3
  wait_for_picture less 1 "$work/plain.png" "$work/gone.png" &&
    pass "F3 again: the picture is as before" || fail "F3 again: $d pixels still differ"
  xdotool key Escape
  wait_for_exit 5000
  [ "$status" -eq 0 ] || fail "F3: Escape gave $(said $status)"
else
  fail "F3: no still first frame: $(said)"
  wait_for_exit 0
fi

# 4. --show-fps starts with the panel, over the first frame's corner alone; F3 takes it away.
start "" --show-fps --stats
first=false
if shown Form1; then
  outside_corner "$start_pose" "$work/outside-pose.png"
  for _ in $(seq 50); do
    screenshot "$work/fps.png"
    outside_corner "$work/fps.png" "$work/outside.png"
    [ "$(differing "$work/outside-pose.png" "$work/outside.png")" -eq 0 ] && first=true && break
    sleep 0.2
  done
  measured=$(grep -c ' fps, ' "$work/out.txt")
fi
if [ "$first" = true ]; then
  panel_only "$work/fps.png" "$start_pose" "--show-fps"
  # Dashes until the first second is measured, then its figures. --stats prints each second as
  # it is measured, before the panel shows it: with no line yet, the shot above showed dashes.
  if [ "$measured" -eq 0 ]; then
    wait_for_picture more 20 "$work/fps.png" "$work/fps-later.png" &&
      panel_only "$work/fps-later.png" "$start_pose" "--show-fps, once the first second is measured" ||
      fail "--show-fps: the panel did not change in 10 s"
  else
    pass "--show-fps: (the first second was measured before the first screenshot)"
  fi
  xdotool key F3
  wait_for_picture less 1 "$start_pose" "$work/gone.png" &&
    pass "--show-fps, then F3: the panel goes" || fail "--show-fps, then F3: $d pixels differ"
  xdotool key Escape
  wait_for_exit 5000
  [ "$status" -eq 0 ] || fail "--show-fps: Escape gave $(said $status)"
else
  fail "--show-fps: no first frame of the start pose outside the corner: $(said)"
  wait_for_exit 0
fi
# 5. A larger back buffer is saved at its own size, not the window's.
"$bin/walkthrough-capture" --out "$work/capture-large" --size 1280x960 --pose 1,1.3,0,90,0 \
  >/dev/null || fail "capture tool at 1280x960"
rm -rf "$pictures"
XDG_PICTURES_DIR=$pictures start "" --resolution 1280x960
if shown Form1 && wait_for_still "$work/large-still.png"; then
  xdotool key F12
  if wait_for_lines "$work/out.txt" '\.png$' 1; then
    shot=$(grep -m1 '\.png$' "$work/out.txt")
    size=$(identify -format '%wx%h' "$shot" 2>&1)
    d=$(differing "$work/capture-large/pose-1.png" "$shot")
    [ "$size" = 1280x960 ] && [ "$d" -lt 100 ] &&
      pass "--resolution 1280x960: the screenshot is the 1280 x 960 back buffer ($d pixels differ)" ||
      fail "--resolution 1280x960: the screenshot is $size and differs in $d pixels"
  else
    fail "--resolution 1280x960: no path on stdout: $(said)"
  fi
  xdotool key Escape
  wait_for_exit 5000
  [ "$status" -eq 0 ] || fail "--resolution 1280x960: Escape gave $(said $status)"
else
  fail "--resolution 1280x960: no still picture: $(said)"
  wait_for_exit 0
fi
# 6. Bound to P in the file, the screenshot follows P alone: F12 and PrintScreen, pressed
# first, write nothing (what the program wrote is all on stdout once it has ended).
rm -rf "$pictures"
mkdir -p "$work/keys-config/walkthrough"
printf 'screenshot = p\n' >"$work/keys-config/walkthrough/walkthrough.conf"
XDG_CONFIG_HOME=$work/keys-config XDG_PICTURES_DIR=$pictures start
if shown Form1 && wait_for_picture less 4800 "$start_pose" "$work/bound.png"; then
  xdotool key F12 Print p
  if wait_for_lines "$work/out.txt" '\.png$' 1; then
    xdotool key Escape
    wait_for_exit 5000
    names=$(grep -c '\.png$' "$work/out.txt")
    files=$(find "$pictures/walkthrough" -name 'walkthrough-*.png' | wc -l)
    [ "$status" -eq 0 ] && [ "$names" -eq 1 ] && [ "$files" -eq 1 ] &&
      pass "screenshot = p: P writes the one screenshot, F12 and PrintScreen none" ||
      fail "screenshot = p: $names names, $files files: $(said $status)"
  else
    fail "screenshot = p: P printed no path: $(said)"
    wait_for_exit 0
  fi
else
  fail "screenshot = p: no first frame of the start pose: $(said)"
  wait_for_exit 0
fi
stop_display

finish
