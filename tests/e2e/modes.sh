#!/usr/bin/env bash
# End-to-end tests of what the user chooses: --version, the configuration file and bad values,
# the window modes (Alt+Enter, F11, --window, a resized window), --resolution native,
# --no-sound, --invert-mouse with --mouse-sensitivity, --solid-walls and --display. Under openbox, since
# decorations, full screen and resizing are the window manager's.
#
#   tests/e2e/modes.sh BIN_DIR XPROBE
source "$(dirname "$0")/lib.sh"

reference_start_pose
# No file of the user's own may change what is tested.
export XDG_CONFIG_HOME="$work/config"
config="$XDG_CONFIG_HOME/walkthrough/walkthrough.conf"
mkdir -p "$(dirname "$config")"

# 0. Options that end before any display is needed.
"$bin/walkthrough" --version >"$work/out.txt" 2>"$work/err.txt"
status=$?
[ "$status" -eq 0 ] && grep -Eqx 'walkthrough [0-9]+\.[0-9]+\.[0-9]+' "$work/out.txt" &&
  [ ! -s "$work/err.txt" ] && pass "--version: $(cat "$work/out.txt"), status 0" ||
  fail "--version: $(said $status), stdout $(cat "$work/out.txt")"
printf '# mine\nwindow\nmouse-sensitivity = fast\n' >"$config"
# No display is named (lib.sh): the refusal comes before any is opened.
"$bin/walkthrough" >"$work/out.txt" 2>"$work/err.txt"
status=$?
[ "$status" -eq 2 ] && grep -qx "walkthrough: $config:3: mouse-sensitivity wants degrees a count, above 0 and at most 100, not 'fast'" "$work/err.txt" &&
  pass "a bad value in the configuration file: status 2, names the file and line" ||
  fail "bad configuration file: $(said $status)"
rm "$config"
"$bin/walkthrough" --resolution 10x10 >"$work/out.txt" 2>"$work/err.txt"
status=$?
[ "$status" -eq 2 ] && grep -q "^walkthrough: --resolution wants WxH" "$work/err.txt" &&
  pass "a bad value on the command line: status 2, names the option" ||
  fail "bad --resolution: $(said $status)"

start_display 1280x720 openbox

# The window's client area as WxH+X+Y.
geometry() {
  xwininfo -id "$("$xprobe" wait Form1)" |
    awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
         /Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h "+" x "+" y}'
}
# wait_for_size WxH: until the window has that size (and a place on the screen).
wait_for_size() {
  for _ in $(seq 100); do
    g=$(geometry)
    [ "${g%%+*}" = "$1" ] && return 0
    sleep 0.05
  done
  return 1
}
# The top of the window manager's frame: 0 when undecorated.
frame_top() {
  xprop -id "$("$xprobe" wait Form1)" _NET_FRAME_EXTENTS 2>/dev/null |
    awk -F', ' '/=/ {print $3; found=1} END {if (!found) print 0}'
}
# picture_shows: the start pose fills the largest 4:3 rectangle centred in the window
# ($g, read again at every try: the window manager may still be moving the window), compared
# small so that the scaling does not count.
picture_shows() {
  local w h x y pw ph
  convert "$start_pose" -resize 200x150! "$work/pose-small.png"
  for _ in $(seq 50); do
    g=$(geometry)
    IFS='x+' read -r w h x y <<<"$g"
    if [ $((w * 3)) -gt $((h * 4)) ]; then ph=$h pw=$((h * 4 / 3)); else pw=$w ph=$((w * 3 / 4)); fi
    screenshot "$work/shown.png"
    convert "$work/shown.png" -crop "${pw}x${ph}+$((x + (w - pw) / 2))+$((y + (h - ph) / 2))" \
      +repage -resize 200x150! "$work/shown-small.png"
    d=$(differing "$work/pose-small.png" "$work/shown-small.png")
    [ "$d" -lt 600 ] && return 0
    sleep 0.2
  done
  return 1
}
# mode LABEL WxH decorated|bare: the window has the size and frame, and shows the picture.
mode() {
  if wait_for_size "$2"; then
    local top
    top=$(frame_top)
    if { [ "$3" = decorated ] && [ "$top" -gt 0 ]; } || { [ "$3" = bare ] && [ "$top" -eq 0 ]; }; then
      picture_shows && pass "$1: $g, $3, the whole picture shows ($d of 30000 pixels differ)" ||
        fail "$1: $g: the picture differs in $d of 30000 pixels"
    else
      fail "$1: $g: expected $3, the frame's top is $top"
    fi
  else
    fail "$1: the window is $g, not $2"
  fi
}
ends_on_escape() {
  xdotool key Escape
  wait_for_exit 5000
  [ "$status" -eq 0 ] && pass "$1: Escape ends with status 0" || fail "$1: Escape: $(said $status)"
}

# 1. Covering the desktop, then a decorated window and back, by Alt+Enter and by F11.
start
if shown Form1; then
  mode "start" 1280x720 bare
  xdotool key alt+Return
  mode "Alt+Enter" 800x600 decorated
  xdotool key alt+Return
  mode "Alt+Enter again" 1280x720 bare
  xdotool key F11
  mode "F11" 800x600 decorated
  xdotool key F11
  mode "F11 again" 1280x720 bare
  ends_on_escape "after switching"
else
  fail "no window: $(said)"
  wait_for_exit 0
fi

# 2. --window starts decorated; a resized window keeps the picture 4:3 with bars and keeps its
# size across a switch to the desktop and back.
start "" --window
if shown Form1; then
  mode "--window" 800x600 decorated
  xdotool windowsize "$("$xprobe" wait Form1)" 1000 500
  mode "resized" 1000x500 decorated
  xdotool key F11
  mode "resized, F11" 1280x720 bare
  xdotool key F11
  mode "resized, F11 again" 1000x500 decorated
  ends_on_escape "--window"
else
  fail "--window: no window: $(said)"
  wait_for_exit 0
fi

# 3. --resolution native draws at the screen's own size: the picture is the capture tool's at
# 1280 x 720, pixel for pixel, with no bars.
"$bin/walkthrough-capture" --size 1280x720 --out "$work/native" >/dev/null || fail "capture 1280x720"
start "" --resolution native
if shown Form1 && wait_for_picture less 100 "$work/native/pose-1.png" "$work/native-shown.png"; then
  pass "--resolution native: the 1280 x 720 picture fills the screen ($d pixels differ)"
  ends_on_escape "--resolution native"
else
  fail "--resolution native: ${d:-no picture} of 921600 pixels differ: $(said)"
  wait_for_exit 0
fi

# 4. --no-sound on a machine with no sound output: no box, nothing said, the walk starts. (At
# the screen's size here and below, so that the screen is the picture.)
native_pose="$work/native/pose-1.png"
SDL_AUDIODRIVER=no-such-driver start "" --no-sound --resolution native
if shown Form1 && wait_for_picture less 100 "$native_pose" "$work/silent.png"; then
  boxes=$(pgrep -P "$pid" | wc -l)
  [ "$boxes" -eq 0 ] && [ ! -s "$work/err.txt" ] &&
    pass "--no-sound: no box and nothing on stderr; the first frame shows" ||
    fail "--no-sound: $boxes box processes, $(said)"
  ends_on_escape "--no-sound"
else
  fail "--no-sound: no first frame (${d:-no picture} pixels differ): $(said)"
  wait_for_exit 0
fi

# 5. Moving the mouse forwards looks up, or with --invert-mouse down; at 100 degrees a count
# one count reaches the limit, so the picture is exactly the capture tool's at that pitch.
"$bin/walkthrough-capture" --size 1280x720 --out "$work/pitch" --pose 1,1.3,0,90,78 \
  --pose 1,1.3,0,90,-52 >/dev/null || fail "capture of the pitch limits"
for case in "up 1 --mouse-sensitivity 100" "down 2 --mouse-sensitivity 100 --invert-mouse"; do
  read -r way picture options <<<"$case"
  # shellcheck disable=SC2086
  start "" $options --resolution native
  if shown Form1 && wait_for_picture less 100 "$native_pose" "$work/level.png"; then
    looked=false
    # The first motion after the capture is dropped as the pointer's jump.
    for _ in $(seq 5); do
      xdotool mousemove_relative -- 0 -3
      if wait_for_picture less 100 "$work/pitch/pose-$picture.png" "$work/looked.png" 10; then
        looked=true
        break
      fi
    done
    $looked && pass "$options: the mouse forwards looks $way to the limit ($d pixels differ)" ||
      fail "$options: the mouse forwards: $d pixels differ from looking $way"
    ends_on_escape "$options"
  else
    fail "$options: no first frame: $(said)"
    wait_for_exit 0
  fi
done

# 6. --solid-walls: holding W from the start walks up to the wall in front and stops there, the
# eye put out of the cube's side it starts on.
"$bin/walkthrough-capture" --size 1280x720 --out "$work/wall" --pose 1.2,1.3,0,90,0 \
  --pose 1.2,1.3,19.8,90,0 >/dev/null || fail "capture beside the cube and at the wall"
start "" --solid-walls --resolution native
if shown Form1 && wait_for_picture less 100 "$work/wall/pose-1.png" "$work/solid-first.png"; then
  pass "--solid-walls: the first frame is from 0.2 off the cube's side ($d pixels differ)"
  xdotool keydown w
  if wait_for_picture less 100 "$work/wall/pose-2.png" "$work/at-wall.png"; then
    pass "--solid-walls: W walks up to the wall and stops there ($d pixels differ)"
  else
    fail "--solid-walls: holding W: $d pixels differ from standing at the wall"
  fi
  xdotool keyup w
  ends_on_escape "--solid-walls"
else
  fail "--solid-walls: no first frame: $(said)"
  wait_for_exit 0
fi

# 7. --display names a monitor there is not: refused before any window shows.
"$bin/walkthrough" --display 1 >"$work/out.txt" 2>"$work/err.txt"
status=$?
[ "$status" -eq 2 ] && grep -qx "walkthrough: --display 1: there is one display, 0" "$work/err.txt" &&
  pass "--display 1 on one display: status 2, $(cat "$work/err.txt")" ||
  fail "--display 1: $(said $status)"
stop_display

finish
