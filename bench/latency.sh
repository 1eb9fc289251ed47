#!/usr/bin/env bash
# Runs latency-probe against the walk-through on an Xvfb of its own (24-bit, no window
# manager), with the X server's CPU time counted beside the program's.
#
#   bench/latency.sh BIN_DIR [WxH] [latency-probe options]
#
# WALKTHROUGH_PRESENT=gl|surface in the environment picks the present path.
set -euo pipefail
source "$(dirname "$0")/../scripts/lib.sh"
bin=$(cd "$1" && pwd)
size=${2:-800x600}
shift $(($# >= 2 ? 2 : 1))
work=$(mktemp -d)
trap 'kill ${xvfb_pid:-} 2>/dev/null; rm -rf "$work"' EXIT
start_xvfb "${size}x24" "$work/xvfb.log"
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
echo "screen ${size}x24, present ${WALKTHROUGH_PRESENT:-chosen by the program}"
"$bin/latency-probe" --server-pid "$xvfb_pid" "$@" "$bin/walkthrough"
