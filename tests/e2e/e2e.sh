#!/usr/bin/env bash
# End-to-end tests of the real executable on virtual X displays, driven with xdotool and
# xprobe and read back with ImageMagick: the first frame, walking and turning, a still picture
# uncovered, close requests, a destroyed window, signals, no sound, bad media, focus, a wide
# screen.
#
#   tests/e2e/e2e.sh BIN_DIR XPROBE
#
# Every wait is for a state (a window shown, a picture changed, a process ended) with a
# deadline; the only timed observation is the one that shows that the mouse does nothing
# while another window has the focus.
source "$(dirname "$0")/lib.sh"

reference_start_pose

start_display 800x600

# 0. The command line: --help prints the usage, anything unknown is refused with it.
"$bin/walkthrough" --help >"$work/out.txt" 2>&1
status=$?
[ "$status" -eq 0 ] && grep -q '^usage: walkthrough' "$work/out.txt" &&
  pass "--help prints the usage, status 0" || fail "--help: status $status, $(cat "$work/out.txt")"
"$bin/walkthrough" --no-such-option >"$work/out.txt" 2>"$work/err.txt"
status=$?
[ "$status" -eq 2 ] && grep -q "unknown option '--no-such-option'" "$work/err.txt" &&
  grep -q '^usage: walkthrough' "$work/err.txt" && [ ! -s "$work/out.txt" ] &&
  pass "an unknown option is refused with the usage, status 2" ||
  fail "unknown option: $(said $status)"

# 1. The first frame is the room from the start pose; W walks; the mouse turns; Escape ends.
# On each present path: the surface, chosen by itself here (no direct rendering on Xvfb);
# OpenGL, asked for; and the surface under a 1 GiB address-space limit, where OpenGL's
# software renderer could not even start.
walk() {  # walk LABEL [limit]: with WALKTHROUGH_PRESENT as the caller set it
  local label=$1
  if [ "${2:-}" = limit ]; then
    d=""
    (ulimit -v 1048576 && exec "$bin/walkthrough" --stats) >"$work/out.txt" 2>"$work/err.txt" &
    pid=$!
  else
    start "" --stats
  fi
  if shown Form1 && first_frame_and_walk "$label"; then
    wait_for_still "$work/walked.png"
    turn "$work/walked.png" "$work/turned.png" &&
      pass "$label: moving the mouse turns the view ($d pixels changed)" ||
      fail "$label: the mouse changed only $d pixels"
    # --stats: the path first, then a line a second.
    for _ in $(seq 100); do grep -q ' fps, ' "$work/out.txt" && break; sleep 0.05; done
    grep -Eq '^[0-9]+ fps, [0-9.]+ ms CPU a frame \(draw [0-9.]+ ms, present [0-9.]+ ms\)$' \
      "$work/out.txt" && pass "$label: --stats: $(head -n1 "$work/out.txt" | cut -c1-40)..., $(grep -m1 fps "$work/out.txt")" ||
      fail "$label: --stats printed: $(tr '\n' '|' <"$work/out.txt")"
    xdotool key Escape
    wait_for_exit 5000
    [ "$status" -eq 0 ] && pass "$label: a tap of Escape ends with status 0" ||
      fail "$label: Escape: $(said $status)"
  else
    fail "$label: no first frame of the start pose (${d:-no picture} pixels differ): $(said)"
    wait_for_exit 0
  fi
}
walk "surface"
grep -q '^present: surface' "$work/out.txt" || fail "on Xvfb the surface path was not chosen: $(head -n1 "$work/out.txt")"
WALKTHROUGH_PRESENT=gl walk "gl"
grep -q '^present: gl' "$work/out.txt" || fail "WALKTHROUGH_PRESENT=gl gave $(head -n1 "$work/out.txt")"
if [ "$sanitized" = false ]; then
  walk "1 GiB address space" limit
fi

# 1b. A still picture is not drawn again, yet a window that covered part of it and goes
# leaves the picture whole again, with no input: the exposed window is presented anew. On
# both present paths.
exposed() {  # exposed LABEL: with WALKTHROUGH_PRESENT as the caller set it
  local label=$1 cover
  start
  if shown Form1 && wait_for_picture less 4800 "$start_pose" "$work/first.png"; then
    xterm -T cover -geometry 40x10+200+200 -e sleep 600 &
    cover=$!
    if shown cover && wait_for_picture more 5000 "$start_pose" "$work/covered.png"; then
      kill "$cover"
      wait "$cover" 2>/dev/null
      "$xprobe" wait cover --gone >/dev/null
      wait_for_picture less 4800 "$start_pose" "$work/uncovered.png" &&
        pass "$label: the still picture comes back where a window covered it ($d pixels differ)" ||
        fail "$label: after the covering window went, $d pixels differ from the start pose"
    else
      fail "$label: the covering window did not show (${d:-no picture} pixels differ)"
      kill "$cover" 2>/dev/null
    fi
    xdotool key Escape
    wait_for_exit 5000
    [ "$status" -eq 0 ] || fail "$label: Escape after the cover: $(said $status)"
  else
    fail "$label: no first frame of the start pose (${d:-no picture} pixels differ): $(said)"
    wait_for_exit 0
  fi
}
exposed surface
WALKTHROUGH_PRESENT=gl exposed gl

# 2. A close request at any moment from the window's creation on takes the Unload path: one
# that comes during start-up waits for the first yield. On both paths: OpenGL's renderer is
# the one that would make SDL re-create the window.
for path in surface gl; do
  for after in 0 10 20 40 60 80 100 130 160 200 250 300 400 600 800 1000; do
    "$xprobe" close Form1 --after "$after" >"$work/probe.txt" 2>&1 &
    probe=$!
    WALKTHROUGH_PRESENT=$path start
    wait "$probe"
    sent=$?
    wait_for_exit 2000
    if [ "$sent" -eq 0 ] && [ "$status" -eq 0 ]; then
      pass "$path: a close request $after ms after the window exists ($(cat "$work/probe.txt")) ends with status 0"
    else
      fail "$path: close request $after ms after the window exists: $(cat "$work/probe.txt"), $(said $status)"
    fi
  done
done

# 3. A window destroyed by another program ends the program with a message, not a crash.
for after in 0 100 1000; do
  "$xprobe" destroy Form1 --after "$after" >"$work/probe.txt" 2>&1 &
  probe=$!
  start
  wait "$probe"
  wait_for_exit 2000
  if [ "$status" -eq 1 ] && grep -q "destroyed by another program" "$work/err.txt"; then
    pass "window destroyed $after ms after it exists: status 1, $(head -n1 "$work/err.txt")"
  else
    fail "window destroyed $after ms after it exists: $(cat "$work/probe.txt"), $(said $status)"
  fi
done

# An X error that SDL reads only as it ends changes nothing: a wake-up for the window, served
# by the server after the window's destruction (as on a loaded machine, made certain here by a
# preloaded library), ended the walk with Xlib's default handler and status 1.
shim="$(dirname "$xprobe")/late_x_error.so"
asan="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
ASAN_OPTIONS=$asan LD_PRELOAD=$shim start
if shown Form1 && wait_for_picture less 4800 "$start_pose" "$work/shot.png"; then
  xdotool key Escape
  wait_for_exit 5000
  if [ "$status" -eq 0 ] && grep -q '^late_x_error: a message for the destroyed window' "$work/err.txt"; then
    pass "a late X error about the destroyed window: Escape still ends with status 0"
  else
    fail "a late X error about the destroyed window: $(said $status)"
  fi
else
  fail "late X error: no first frame: $(said)"
  wait_for_exit 0
fi

# 4. SIGTERM, SIGINT and SIGHUP end the program within a second, with nothing of it left
# running: in the loop by the Unload path (status 0), while an error box waits for OK with
# the conventional 128 + signal (and the box gone).
mkdir -p "$work/missing"
cp "$bin/walkthrough" "$bin"/*.bmp "$bin"/*.wav "$work/missing/"
rm "$work/missing/floor.bmp"
for signal in TERM INT HUP; do
  number=$(kill -l "$signal")
  start
  if "$xprobe" wait Form1 >/dev/null; then
    kill -"$signal" "$pid"  # during start-up: at the first yield
    wait_for_exit 1000
    [ "$status" -eq 0 ] && pass "SIG$signal during start-up: status 0 within 1 s" ||
      fail "SIG$signal during start-up: $(said $status)"
  else
    fail "SIG$signal: no window: $(said)"
    wait_for_exit 0
  fi

  start
  if shown Form1 && wait_for_picture less 4800 "$start_pose" "$work/shot.png"; then
    kill -"$signal" "$pid"
    wait_for_exit 1000
    [ "$status" -eq 0 ] && pass "SIG$signal in the loop: status 0 within 1 s" ||
      fail "SIG$signal in the loop: $(said $status)"
  else
    fail "SIG$signal: no first frame: $(said)"
    wait_for_exit 0
  fi

  start "$work/missing"
  if shown walkthrough; then
    children=$(pgrep -P "$pid")
    kill -"$signal" "$pid"
    wait_for_exit 1000
    left=""
    for child in $children; do kill -0 "$child" 2>/dev/null && left="$left $child"; done
    if [ "$status" -eq $((128 + number)) ] && [ -z "$left" ] &&
      "$xprobe" wait walkthrough --gone --timeout 1000 >/dev/null; then
      pass "SIG$signal while the error box waits: status $status within 1 s, box and its process ($children) gone"
    else
      fail "SIG$signal while the error box waits: $(said $status), still running:${left:- none}"
      for child in $left; do kill -9 "$child"; done
    fi
  else
    fail "SIG$signal: no error box: $(said)"
    wait_for_exit 0
  fi
done
# A program killed outright cannot clean up; its box's process must not stay behind on the
# screen.
start "$work/missing"
if shown walkthrough; then
  children=$(pgrep -P "$pid")
  kill -KILL "$pid"
  wait "$pid" 2>/dev/null
  pid=""
  if "$xprobe" wait walkthrough --gone --timeout 1000 >/dev/null; then
    pass "SIGKILL while the error box waits: the box ($children) goes with the program"
  else
    fail "SIGKILL while the error box waits: the box stays"
    for child in $children; do kill -9 "$child"; done
  fi
else
  fail "SIGKILL: no error box: $(said)"
  wait_for_exit 0
fi

# 5. With no audio device, three messages in order, each a box to dismiss; the walk still
# works. Each box is a process of its own, which ends when the box is dismissed; its window
# is told apart from the previous box's by that process (the two may have the same id). ALSA
# is given a card that is not there: its library's own complaints must not reach stderr.
echo 'pcm.!default { type hw card nosuchcard }' >"$work/no-card.conf"
SDL_AUDIODRIVER=alsa ALSA_CONFIG_PATH="$work/no-card.conf" start
boxes=0
previous=none
for count in 1 2 3; do
  child=""
  for _ in $(seq 500); do
    child=$(pgrep -P "$pid" | grep -vx "$previous" | head -n1)
    [ -n "$child" ] || ! kill -0 "$pid" 2>/dev/null && break
    sleep 0.02
  done
  [ -n "$child" ] || break
  box=$("$xprobe" wait walkthrough --mapped --timeout 10000 --pid "$child" 2>/dev/null) || break
  xdotool key --window "$box" Return 2>/dev/null
  for _ in $(seq 500); do kill -0 "$child" 2>/dev/null || break; sleep 0.02; done
  kill -0 "$child" 2>/dev/null && break
  previous=$child
  boxes=$count
done
expected=$'Error initialising: Direct Sound DS\nError initialising: Sound\nError initialising: StepSound'
got=$(grep '^Error initialising' "$work/err.txt")
[ "$boxes" -eq 3 ] && [ "$got" = "$expected" ] && pass "no audio: three boxes in order" ||
  fail "no audio: $boxes boxes, $(said)"
[ "$(grep -vc '^Error initialising' "$work/err.txt")" -eq 1 ] &&
  grep -q '^walkthrough: no sound output: ' "$work/err.txt" &&
  pass "no audio: one line of ours before the boxes' texts, nothing of ALSA's" ||
  fail "no audio: stderr says more than one line: $(said)"
if shown Form1 && wait_for_still "$work/silent-first.png"; then
  xdotool keydown w
  wait_for_picture more 50000 "$work/silent-first.png" "$work/silent-walked.png" &&
    pass "no audio: W still walks" || fail "no audio: W changed only $d pixels"
  xdotool keyup w key Escape
  wait_for_exit 5000
  [ "$status" -eq 0 ] || fail "no audio: Escape gave $(said $status)"
else
  fail "no audio: no window after the boxes: $(said)"
  wait_for_exit 0
fi

# 6. A missing or corrupt media file ends start-up with status 1 and names the file.
for case in missing corrupt; do
  dir="$work/$case"
  if [ $case = missing ]; then file=floor.bmp; else
    mkdir -p "$dir"
    cp "$bin/walkthrough" "$bin"/*.bmp "$bin"/*.wav "$dir/"
    head -c 2000 /dev/urandom >"$dir/step.wav"
    file=step.wav
  fi
  start "$dir"
  shown walkthrough && xdotool key --window "$("$xprobe" wait walkthrough)" Return
  wait_for_exit 10000
  if [ "$status" -eq 1 ] && grep -q "$file" "$work/err.txt"; then
    pass "$case $file: status $status, $(grep -m1 "$file" "$work/err.txt")"
  else
    fail "$case $file: $(said $status)"
  fi
done
stop_display

# 7. Under a window manager, the mouse turns the view only while the window has the focus.
start_display 800x600 openbox
patch=(-crop 400x300+350+250 +repage)
start
xterm=""
if shown Form1 && wait_for_picture less 4800 "$start_pose" "$work/ob-first.png"; then
  # Only now: a window that maps first would cover part of the first frame.
  xterm -T other -geometry 30x6+0+0 -e sleep 600 &
  xterm=$!
  if shown other; then
    xdotool windowactivate --sync "$("$xprobe" wait other)" 2>/dev/null
    wait_for_still "$work/ob-before.png"
    convert "$work/ob-before.png" "${patch[@]}" "$work/ob-before-patch.png"
    for _ in 1 2 3; do xdotool mousemove_relative -- 100 0; done
    # Nothing may change: watch for a second.
    changed=0
    for _ in $(seq 5); do
      screenshot "$work/ob-after.png"
      convert "$work/ob-after.png" "${patch[@]}" "$work/ob-after-patch.png"
      d=$(differing "$work/ob-before-patch.png" "$work/ob-after-patch.png")
      [ "$d" -gt "$changed" ] && changed=$d
      sleep 0.2
    done
    [ "$changed" -lt 100 ] && pass "motion over another focused window leaves the picture" ||
      fail "motion over another focused window changed $changed of 120000 pixels"
    xdotool windowactivate --sync "$("$xprobe" wait Form1)" 2>/dev/null
    turn "$work/ob-before.png" "$work/ob-turned.png" &&
      pass "with the focus back the mouse turns the view ($d pixels changed)" ||
      fail "with the focus back the mouse changed only $d pixels"
  else
    fail "no xterm window under openbox"
  fi
  xdotool key --window "$("$xprobe" wait Form1)" Escape
  wait_for_exit 5000
  [ "$status" -eq 0 ] || fail "openbox: Escape gave $(said $status)"
else
  fail "openbox: no first frame of the start pose (${d:-no picture} pixels differ): $(said)"
  wait_for_exit 0
fi
[ -n "$xterm" ] && kill "$xterm" 2>/dev/null
stop_display

# 8. On a screen larger than the picture, with no window manager, the window covers the
# screen and shows the whole picture, 4:3 with bars at the sides.
start_display 1280x720
convert "$start_pose" -resize 200x150! "$work/pose-small.png"
start
if shown Form1; then
  geometry=$(xwininfo -id "$("$xprobe" wait Form1)" | awk '/-geometry/ {print $2}')
  [ "$geometry" = "1280x720+0+0" ] && pass "the window covers the 1280 x 720 screen" ||
    fail "on a 1280 x 720 screen the window is $geometry"
  for _ in $(seq 50); do
    screenshot "$work/wide.png"
    convert "$work/wide.png" -crop 960x720+160+0 +repage -resize 200x150! "$work/wide-small.png"
    d=$(differing "$work/pose-small.png" "$work/wide-small.png")
    [ "$d" -lt 600 ] && break
    sleep 0.2
  done
  bars=$(convert "$work/wide.png" \( -clone 0 -crop 160x720+0+0 \) \( -clone 0 -crop 160x720+1120+0 \) \
    -delete 0 -append -format '%[fx:maxima]' info:)
  [ "$d" -lt 600 ] && [ "$bars" = 0 ] &&
    pass "the whole picture shows between black bars ($d of 30000 pixels differ)" ||
    fail "on a 1280 x 720 screen the picture differs in $d of 30000 pixels, bars $bars"
  xdotool key Escape
  wait_for_exit 5000
  [ "$status" -eq 0 ] || fail "1280 x 720: Escape gave $(said $status)"
else
  fail "1280 x 720: no window: $(said)"
  wait_for_exit 0
fi
stop_display

finish
