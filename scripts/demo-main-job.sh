#!/usr/bin/env bash
# The main job of the engine: fuses the sample exposure bracket
# (../shared/data/house) into out/house_fused.tif. Without the sample
# photographs a bracket rendered by make-sample-bracket is fused instead,
# into out/sample_fused.tif.
# Usage: scripts/demo-main-job.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
mkdir -p out
house="../shared/data/house"
if compgen -G "$house/*.jpg" >/dev/null; then
  inputs=("$house"/*.jpg)
  result="out/house_fused.tif"
else
  echo "Sample photographs not found ($house): rendering a synthetic bracket."
  "$build/make-sample-bracket" out/sample_bracket
  inputs=(out/sample_bracket/frame_*.jpg)
  result="out/sample_fused.tif"
fi
"$build/orvane" -o "$result" "${inputs[@]}"
echo
echo "Fused ${#inputs[@]} images into $(pwd)/$result"
