# lib.sh -- what every end-to-end suite shares: virtual X displays (scripts/lib.sh starts the
# servers), starting and ending the real executable, screenshots and waits. A suite runs as
#
#   tests/e2e/SUITE.sh BIN_DIR XPROBE
#
# sources this file first, counts with pass and fail, and ends with `finish`.
#
# Every wait is for a state (a window shown, a picture changed, a process ended) with a
# deadline, never a fixed sleep.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib.sh"

bin=$(cd "$1" && pwd)
xprobe=$2
# exe: the executables' suffix, which a suite of the Windows build sets to .exe.
for tool in "$bin/walkthrough${exe:-}" "$bin/walkthrough-capture${exe:-}" "$xprobe"; do
  [ -x "$tool" ] || { echo "FAIL: $tool is not built"; exit 1; }
done
work=$(mktemp -d)
failures=0
servers=()
pid=""
cleanup() {
  if [ -n "$pid" ]; then
    pkill -9 -P "$pid"
    kill -9 "$pid" 2>/dev/null
  fi
  for server in "${servers[@]}"; do kill "$server" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
export SDL_AUDIODRIVER=dummy
# The user's own walkthrough.conf (other keys, a cap, another field of view) is not the suites':
# each starts with none, and a suite that wants one writes it here.
export XDG_CONFIG_HOME="$work/config"
# No test may reach a display it did not start (:0 may be someone's): start_display names one.
unset DISPLAY WAYLAND_DISPLAY
unset SDL_RENDER_DRIVER WALKTHROUGH_PRESENT
# The address-space limit cannot hold a sanitized build, which reserves terabytes up front.
sanitized=false
# Read whole: grep -q would end the pipe early, and under pipefail ldd's SIGPIPE would say no.
[[ "$(ldd "$bin/walkthrough${exe:-}" 2>/dev/null)" =~ libasan|libtsan ]] && sanitized=true

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }
# The program's exit status and what it said, for a failure to name its cause.
said() { echo "status ${1:-?}, stderr: $(tr '\n' '|' <"$work/err.txt")"; }

# start_display WxH [openbox]: a new X server (and window manager) as $DISPLAY.
start_display() {
  if ! start_xvfb "${1}x16" "$work/xvfb.log" 2>"$work/xvfb-start.txt"; then
    echo "FAIL: $(cat "$work/xvfb-start.txt")"
    exit 1
  fi
  servers+=("$xvfb_pid")
  # The server must keep its state between clients: what one client sets, the next sees.
  xprop -root -f _WALKTHROUGH_PROBE 8s -set _WALKTHROUGH_PROBE kept
  if ! xprop -root _WALKTHROUGH_PROBE | grep -q '"kept"'; then
    echo "FAIL: the X server on $DISPLAY does not keep its state between clients"
    exit 1
  fi
  if [ "${2:-}" = openbox ]; then
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    servers+=($!)
    # Ready once it answers a request: its check property comes before it can manage windows.
    "$xprobe" manager --timeout 20000 && return 0
    echo "FAIL: openbox did not start: $(cat "$work/openbox.log")"
    exit 1
  fi
}
# start_weston WIDTH HEIGHT [OPTION]...: weston nested in the suite's display (for its input and
# its screenshots), WIDTH x HEIGHT points, on the socket walkthrough-e2e of a runtime folder of
# the suite's own; ready once its socket is there.
start_weston() {
  local width=$1 height=$2
  shift 2
  export XDG_RUNTIME_DIR="$work/runtime"
  mkdir -p -m 700 "$XDG_RUNTIME_DIR"
  weston --backend=x11-backend.so --use-pixman --socket=walkthrough-e2e --width="$width" \
    --height="$height" --idle-time=0 "$@" >"$work/weston.log" 2>&1 &
  servers+=($!)
  for _ in $(seq 200); do [ -S "$XDG_RUNTIME_DIR/walkthrough-e2e" ] && return 0; sleep 0.05; done
  fail "weston did not start: $(cat "$work/weston.log")"
}
stop_display() {
  for server in "${servers[@]}"; do kill "$server" 2>/dev/null; done
  for server in "${servers[@]}"; do wait "$server" 2>/dev/null; done
  servers=()
}

start() {  # starts the walk-through in directory $1 (default: the build's), options after it
  local dir=${1:-$bin}
  shift
  start_command "$dir/walkthrough" "$@"
}
start_command() {  # starts the walk-through as the command line given, such as a menu entry's
  d=""  # a failure names this run's pixel count, not an earlier one's
  "$@" >"$work/out.txt" 2>"$work/err.txt" &
  pid=$!
}
# wait_for_exit MS: sets $status to the exit status, or to 124 (and kills it) when the
# program is still running after MS milliseconds.
wait_for_exit() {
  local deadline=$(($(date +%s%3N) + $1))
  while kill -0 "$pid" 2>/dev/null && [ "$(date +%s%3N)" -lt "$deadline" ]; do sleep 0.01; done
  if kill -0 "$pid" 2>/dev/null; then
    pkill -9 -P "$pid"  # a message box's process, so that it cannot hold on to the display
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    status=124
  else
    wait "$pid"
    status=$?
  fi
  pid=""
}
shown() { "$xprobe" wait "$1" --mapped --timeout "${2:-10000}" >/dev/null; }

screenshot() { import -window root -depth 8 "$1" 2>/dev/null; }
# Pixels that differ by more than a rounding of 16-bit colour.
differing() { compare -metric AE -fuzz 6% "$1" "$2" null: 2>&1 | cut -d' ' -f1 | cut -d. -f1; }
# wait_for_picture less|more N REFERENCE SHOT [TRIES]: screenshots into SHOT until fewer (or
# more) than N pixels differ from REFERENCE, for at most TRIES (50) shots 0.2 s apart; $d is
# the last count.
wait_for_picture() {
  d=""
  for _ in $(seq "${5:-50}"); do
    screenshot "$4"
    d=$(differing "$3" "$4")
    if [ "$1" = less ] && [ "$d" -lt "$2" ]; then return 0; fi
    if [ "$1" = more ] && [ "$d" -gt "$2" ]; then return 0; fi
    sleep 0.2
  done
  return 1
}
# turn REFERENCE SHOT: moves the mouse 120 counts at a time until the view has turned away
# from REFERENCE. The first motion after a capture is dropped as the pointer's jump, and
# moves that come close together may arrive as one, so one move may be lost.
turn() {
  for _ in $(seq 5); do
    xdotool mousemove_relative -- 120 0
    wait_for_picture more 50000 "$1" "$2" 10 && return 0
  done
  return 1
}
# wait_for_still SHOT: until two screenshots in a row are the same picture.
wait_for_still() {
  screenshot "$1"
  for _ in $(seq 50); do
    screenshot "$work/still.png"
    [ "$(differing "$1" "$work/still.png")" -eq 0 ] && return 0
    cp "$work/still.png" "$1"
  done
  return 1
}

# first_frame_and_walk LABEL [TRIES]: the first frame is the start pose (into
# $work/first.png, waiting up to TRIES shots), then holding W moves the view (into
# $work/walked.png) and W is let go. Returns 1, checking nothing more, when no first frame came.
first_frame_and_walk() {
  local label=$1
  wait_for_picture less 4800 "$start_pose" "$work/first.png" "${2:-50}" || return 1
  pass "$label: first frame matches the start pose ($d pixels differ)"
  xdotool keydown w
  wait_for_picture more 50000 "$work/first.png" "$work/walked.png" &&
    pass "$label: holding W moves the view ($d pixels changed)" ||
    fail "$label: holding W changed only $d pixels"
  xdotool keyup w
  return 0
}

# The start pose's picture from the capture tool, the reference of a first frame.
reference_start_pose() {
  "$bin/walkthrough-capture" --out "$work/capture" --pose 1,1.3,0,90,0 >/dev/null || fail "capture tool"
  start_pose="$work/capture/pose-1.png"
}

finish() {
  [ "$failures" -eq 0 ] && echo "all $(basename "$0" .sh) tests passed" ||
    echo "$failures $(basename "$0" .sh) tests failed"
  exit "$failures"
}
