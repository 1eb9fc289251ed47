#!/usr/bin/env bash
# End-to-end tests of the program among what a Linux desktop runs around it: a Wayland
# compositor and no X server, a window manager that dies and one that comes back, an X server
# that dies, and the window as a desktop sees it in each mode.
#
#   tests/e2e/desktop.sh BIN_DIR XPROBE
source "$(dirname "$0")/lib.sh"

reference_start_pose

# 1. Wayland without X: weston, nested in a display of the suite's own for its input and its
# screenshots, and the program with WAYLAND_DISPLAY only. The first frame, W walks, Escape ends.
start_display 800x600
start_weston 800 600
wayland_walk() {  # wayland_walk LABEL: with WALKTHROUGH_PRESENT as the caller set it
  local label=$1
  start_command env -u DISPLAY WAYLAND_DISPLAY=walkthrough-e2e "$bin/walkthrough" --stats
  if first_frame_and_walk "$label" 100; then
    xdotool key Escape
    wait_for_exit 5000
    [ "$status" -eq 0 ] && pass "$label: a tap of Escape ends with status 0" ||
      fail "$label: Escape: $(said $status)"
  else
    wait_for_exit 0
    fail "$label: no first frame of the start pose (${d:-no picture} pixels differ): $(said "$status")"
    return 1
  fi
}
if wayland_walk "Wayland"; then
  grep -q "^present: gl, .*(Wayland: " "$work/out.txt" &&
    pass "Wayland: $(head -n1 "$work/out.txt")" || fail "Wayland: $(head -n1 "$work/out.txt")"
fi
# The surface asked for, which SDL cannot give there: the renderer, and the reason.
if WALKTHROUGH_PRESENT=surface wayland_walk "Wayland, the surface asked for"; then
  grep -q '^present: gl, .*(SDL.s "wayland" video driver has none)' "$work/out.txt" &&
    pass "Wayland, the surface asked for: $(head -n1 "$work/out.txt")" ||
    fail "Wayland, the surface asked for: $(head -n1 "$work/out.txt")"
fi
stop_display
unset XDG_RUNTIME_DIR

# 2. The window manager dies (TERM: it lets the windows go; KILL: the server does) while the
# walk runs: the window, alone on the display, keeps the input, and the mouse still turns the
# view; under a new window manager too.
for signal in TERM KILL; do
  start_display 800x600 openbox
  manager=${servers[-1]}
  start
  if shown Form1 && first_frame_and_walk "openbox killed by $signal"; then
    kill -"$signal" "$manager"
    wait "$manager" 2>/dev/null
    wait_for_still "$work/walked.png"
    turn "$work/walked.png" "$work/turned.png" &&
      pass "openbox killed by $signal: the mouse still turns the view ($d pixels changed)" ||
      fail "openbox killed by $signal: the mouse changed only $d pixels"
    xdotool keydown w
    wait_for_picture more 50000 "$work/turned.png" "$work/walked.png" &&
      pass "openbox killed by $signal: W still walks" ||
      fail "openbox killed by $signal: W changed only $d pixels"
    xdotool keyup w
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    servers+=($!)
    "$xprobe" manager --timeout 20000 || fail "the second openbox did not start: $(cat "$work/openbox.log")"
    wait_for_still "$work/walked.png"
    turn "$work/walked.png" "$work/turned.png" &&
      pass "openbox killed by $signal: under a new openbox the mouse turns the view ($d pixels changed)" ||
      fail "openbox killed by $signal: under a new openbox the mouse changed only $d pixels"
    xdotool key Escape
    wait_for_exit 5000
    [ "$status" -eq 0 ] && pass "openbox killed by $signal: Escape ends with status 0" ||
      fail "openbox killed by $signal: Escape: $(said $status)"
  else
    fail "openbox killed by $signal: no first frame (${d:-no picture} pixels differ): $(said)"
    wait_for_exit 0
  fi
  stop_display
done

# 3. The X server dies mid-walk: our message, not Xlib's, status 1, nothing of the program left.
for path in surface gl; do
  start_display 800x600
  server=${servers[-1]}
  WALKTHROUGH_PRESENT=$path start
  if shown Form1 && first_frame_and_walk "$path, the X server killed"; then
    children=$(pgrep -P "$pid")
    kill -KILL "$server"
    wait "$server" 2>/dev/null
    wait_for_exit 5000
    left=""
    for child in $children; do kill -0 "$child" 2>/dev/null && left="$left $child"; done
    if [ "$status" -eq 1 ] && [ "$(cat "$work/err.txt")" = "walkthrough: the display connection was lost" ] &&
      [ -z "$left" ]; then
      pass "$path, the X server killed: status 1, $(cat "$work/err.txt")"
    else
      fail "$path, the X server killed: $(said $status), still running:${left:- none}"
      for child in $left; do kill -9 "$child"; done
    fi
  else
    fail "$path, the X server killed: no first frame (${d:-no picture} pixels differ): $(said)"
    wait_for_exit 0
  fi
  stop_display
done

# 4. The window as a desktop sees it. Covering the desktop it has no taskbar button and no
# place in a pager (_NET_WM_STATE_SKIP_TASKBAR, _SKIP_PAGER); as a window it has both, from
# its creation and after each switch. Its class is the desktop entry's StartupWMClass.
skips() {  # skips WINDOW: how many of the two states the window has
  xprop -id "$1" _NET_WM_STATE | grep -o '_NET_WM_STATE_SKIP_\(TASKBAR\|PAGER\)' | sort -u | wc -l
}
wait_for_skips() {  # wait_for_skips WINDOW COUNT
  for _ in $(seq 100); do [ "$(skips "$1")" -eq "$2" ] && return 0; sleep 0.05; done
  return 1
}
entry="$(dirname "$0")/../../data/io.github.walkthrough.Walkthrough.desktop"
wm_class=$(sed -n 's/^StartupWMClass=//p' "$entry")
for manager in openbox none; do
  start_display 800x600 "${manager/none/}"
  start "" --window
  if shown Form1; then
    window=$("$xprobe" wait Form1)
    wait_for_skips "$window" 0 && pass "$manager: --window: in the taskbar and the pager" ||
      fail "$manager: --window: $(xprop -id "$window" _NET_WM_STATE)"
    class=$(xprop -id "$window" WM_CLASS)
    [ -n "$wm_class" ] && [ "$class" = "WM_CLASS(STRING) = \"$wm_class\", \"$wm_class\"" ] &&
      pass "$manager: the window's class is the entry's StartupWMClass, $wm_class" ||
      fail "$manager: the window's $class, the entry's StartupWMClass '$wm_class'"
    xdotool key alt+Return
    wait_for_skips "$window" 2 && pass "$manager: Alt+Enter to cover the desktop: out of both" ||
      fail "$manager: Alt+Enter to cover the desktop: $(xprop -id "$window" _NET_WM_STATE)"
    xdotool key alt+Return
    wait_for_skips "$window" 0 && pass "$manager: Alt+Enter to a window: in both again" ||
      fail "$manager: Alt+Enter back to a window: $(xprop -id "$window" _NET_WM_STATE)"
    xdotool key Escape
    wait_for_exit 5000
    [ "$status" -eq 0 ] || fail "$manager: --window: Escape: $(said $status)"
  else
    fail "$manager: --window: no window: $(said)"
    wait_for_exit 0
  fi
  start
  if shown Form1; then
    wait_for_skips "$("$xprobe" wait Form1)" 2 &&
      pass "$manager: covering the desktop from the start: out of the taskbar and the pager" ||
      fail "$manager: covering the desktop: $(xprop -id "$("$xprobe" wait Form1)" _NET_WM_STATE)"
    xdotool key Escape
    wait_for_exit 5000
    [ "$status" -eq 0 ] || fail "$manager: Escape: $(said $status)"
  else
    fail "$manager: no window: $(said)"
    wait_for_exit 0
  fi
  stop_display
done

finish
