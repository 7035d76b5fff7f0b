#!/usr/bin/env bash
# Prints the metadata listing of the README's "Metadata and colour"
# section: the house bracket (frames B, C, D) tagged the way a camera
# tags its frames (body, lens, capture time, GPS position, copyright, a
# rating, an Adobe RGB (1998)-compatible colour profile), fused to JPEG,
# and the result listed with exiftool.
#
# Usage: scripts/make-metadata-listing.sh [BUILD_DIR]   (default: build)
# SHARED_DATA names the sample photographs' folder (default ../shared/data).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
house=${SHARED_DATA:-../shared/data}/house
profile=/usr/share/color/icc/compatibleWithAdobeRGB1998.icc
for needed in "$house/C.jpg" "$profile"; do
  [ -f "$needed" ] || { echo "make-metadata-listing: $needed not found" >&2; exit 1; }
done
command -v exiftool >/dev/null || { echo "make-metadata-listing: exiftool is not installed" >&2; exit 1; }
cmake --build "$build" --target orvane >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
second=1
for frame in B C D; do
  cp "$house/$frame.jpg" "$work/IMG_010$second.jpg"
  exiftool -q -overwrite_original \
    -Make=Fujiwara -Model="FX-9 Pro" -LensModel="Zoom 24-70mm F2.8" \
    -DateTimeOriginal="2026:05:01 10:00:0$second" -Copyright="Ada Example" \
    -GPSLatitude=48.8567 -GPSLatitudeRef=N -GPSLongitude=2.3508 -GPSLongitudeRef=E \
    -XMP:Rating=4 "-ICC_Profile<=$profile" "$work/IMG_010$second.jpg"
  second=$((second + 1))
done
(cd "$work" && "$OLDPWD/$build/orvane" -j 95 -o fused.jpg IMG_0101.jpg IMG_0102.jpg IMG_0103.jpg >/dev/null)
echo '```'
echo "\$ orvane -j 95 -o fused.jpg IMG_0101.jpg IMG_0102.jpg IMG_0103.jpg"
echo "\$ exiftool -G1 -s fused.jpg   (selected lines)"
exiftool -G1 -s -Make -Model -LensModel -DateTimeOriginal -Copyright -GPSLatitude \
  -GPSLongitude -Rating -Orientation -Software -ExifImageWidth -ExifImageHeight \
  -ProfileDescription -XMP-orvane:all "$work/fused.jpg"
echo '```'
