#!/usr/bin/env bash
# The peer draws the device's picture: for each benchmark pose, its frame and the capture
# tool's may differ only where bilinear filtering rounds differently (a step of a channel) and
# on a few pixels along edges and in grazing, aliased textures. Its room cut into grids and its
# wider pictures show the same.
#
#   tests/peer/peer_picture_test.sh BIN_DIR PEER
#
# PEER is "none" when the peer is not built; the test is then skipped (exit 77).
set -uo pipefail

bin=$1
peer=$2
[ "$peer" = none ] && { echo "SKIP: peer-llvmpipe is not built (no OSMesa)"; exit 77; }
for tool in "$peer" "$bin/walkthrough-capture"; do
  [ -x "$tool" ] || { echo "FAIL: $tool is not built"; exit 1; }
done
command -v compare >/dev/null || { echo "FAIL: ImageMagick's compare is missing"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Pose, then the most pixels allowed to differ by more than 6 % and by more than 8 %. At 6 %
# a one-pixel shift of the whole start picture gives 19101 pixels, at 8 % 4446; a filter that
# truncates at 5-bit weights, 11419 and 0 (the grainy walls a step or two dark).
cases=(
  "start             1,1.3,0,90,0          100   100"
  "corner-diagonal   -15,1.3,-15,45,-3    1000  1000"
  "looking-down      0,1.3,-6,90,-52       200   200"
  "side              5,1.3,5,180,0        1500  1000"
  "at-the-wall       19.5,1.3,19.5,180,0  8000  4000"
)
failures=0
for row in "${cases[@]}"; do
  read -r name pose limit6 limit8 <<<"$row"
  if ! "$peer" --pose "$pose" --out "$work/$name-peer.png" >/dev/null ||
     ! "$bin/walkthrough-capture" --pose "$pose" --out "$work/$name" >/dev/null; then
    echo "FAIL $name: a picture was not written"
    failures=$((failures + 1))
    continue
  fi
  for check in "6 $limit6" "8 $limit8"; do
    read -r fuzz limit <<<"$check"
    # compare prints the count on stderr and exits 1 when the pictures differ at all.
    differing=$(compare -metric AE -fuzz "$fuzz%" "$work/$name-peer.png" "$work/$name/pose-1.png" \
      null: 2>&1)
    if ! [[ "$differing" =~ ^[0-9]+$ ]]; then
      echo "FAIL $name: compare: $differing"
      failures=$((failures + 1))
    elif [ "$differing" -ge "$limit" ]; then
      echo "FAIL $name: $differing pixels differ by more than $fuzz % (fewer than $limit allowed)"
      failures=$((failures + 1))
    else
      echo "ok   $name: $differing pixels differ by more than $fuzz % (fewer than $limit allowed)"
    fi
  done
  # Its own plain picture again from the room cut into grids, and from twice the width in the
  # middle 800 columns (the aspect follows the size): a few edge pixels at most (0 to 6 seen).
  "$peer" --pose "$pose" --triangles 10000 --out "$work/$name-cut.png" >/dev/null &&
    "$peer" --pose "$pose" --size 1600x600 --out "$work/$name-wide.png" >/dev/null &&
    convert "$work/$name-wide.png" -crop 800x600+400+0 +repage "$work/$name-middle.png" ||
    { echo "FAIL $name: a cut or wide picture was not written"; failures=$((failures + 1)); continue; }
  for other in cut middle; do
    differing=$(compare -metric AE -fuzz 6% "$work/$name-peer.png" "$work/$name-$other.png" \
      null: 2>&1)
    if ! [[ "$differing" =~ ^[0-9]+$ ]] || [ "$differing" -ge 100 ]; then
      echo "FAIL $name: the $other picture has $differing pixels off its plain one (fewer than 100)"
      failures=$((failures + 1))
    else
      echo "ok   $name: the $other picture has $differing pixels off its plain one"
    fi
  done
done
[ "$failures" -eq 0 ]
