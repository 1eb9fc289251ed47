#!/usr/bin/env bash
# Runs latency-probe against the walk-through on an Xvfb of its own (24-bit, no window
# manager), with the X server's CPU time counted beside the program's.
#
#   bench/latency.sh BIN_DIR [WxH] [latency-probe options]
#
# WALKTHROUGH_PRESENT=gl|surface in the environment picks the present path.
set -euo pipefail
bin=$(cd "$1" && pwd)
size=${2:-800x600}
shift $(($# >= 2 ? 2 : 1))
work=$(mktemp -d)
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 "${size}x24" 3>"$work/display" \
  >"$work/xvfb.log" 2>&1 &
server=$!
trap 'kill $server 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 200); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "Xvfb did not start: $(cat "$work/xvfb.log")"; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")" SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
echo "screen ${size}x24, present ${WALKTHROUGH_PRESENT:-chosen by the program}"
"$bin/latency-probe" --server-pid "$server" "$@" "$bin/walkthrough"
