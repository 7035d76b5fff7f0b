#!/usr/bin/env bash
# Draws docs/align-before-after.png for the README: a hand-held bracket
# made from the house photograph C (seven frames, -2 to +2 EV, moved by up
# to 25 pixels, turned by up to 1.4 degrees and scaled by about 1 %, as
# bench/align_residual make-set renders it), fused as shot and with
# --align --align-crop; the same detail of both results side by side.
#
# Usage: scripts/make-align-figure.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
source_photo=../shared/data/house/C.jpg
[ -f "$source_photo" ] || { echo "make-align-figure: $source_photo not found" >&2; exit 1; }
cmake --build "$build" --target orvane align_residual align-figure >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/align_residual" make-set --exposure "$source_photo" "$work" >/dev/null
frames=("$work"/frame_{0..6}.tif)
"$build/orvane" -a 8 -o "$work/as-shot.tif" "${frames[@]}" >/dev/null
"$build/orvane" -a 8 --align --align-crop -o "$work/aligned.tif" "${frames[@]}" >/dev/null
# The window and the chair: fine lines that ghost at once when frames move.
"$build/align-figure" "$work/as-shot.tif" "$work/aligned.tif" docs/align-before-after.png \
  300 60 240 160 2
echo "wrote docs/align-before-after.png"
