#!/usr/bin/env bash
# Decoding time of a raw file: the engine's built-in decoder (LibRaw) beside
# dcraw with the same options, and whole engine runs both ways (the
# outside converter's run adds its temporary TIFF round trip). User+system
# and wall-clock seconds from /usr/bin/time, best of RUNS; the machine may
# be shared, so the ratios matter more than the seconds.
# Usage: bench/raw_decode.sh BUILD_DIR [WIDTH HEIGHT [RUNS [RAW_FILE]]]
set -euo pipefail
build=$(cd "$1" && pwd); width=${2:-6000}; height=${3:-4000}; runs=${4:-3}; extra=${5:-}
command -v dcraw >/dev/null || { echo "dcraw is not installed"; exit 1; }
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
options=(-H 2 -q 3 -w)

# Best "user+sys wall" of runs of a command.
best() {
  local best_cpu="" best_wall=""
  for _ in $(seq "$runs"); do
    /usr/bin/time -f "%U %S %e" -o "$work/t" "$@" >/dev/null 2>&1
    read -r u s e < "$work/t"
    cpu=$(echo "$u + $s" | bc)
    if [ -z "$best_cpu" ] || (( $(echo "$cpu < $best_cpu" | bc) )); then best_cpu=$cpu; fi
    if [ -z "$best_wall" ] || (( $(echo "$e < $best_wall" | bc) )); then best_wall=$e; fi
  done
  echo "$best_cpu $best_wall"
}

measure() {
  local file=$1 label=$2
  read -r dc dw < <(best dcraw -c -T "${options[@]}" -b 1.00 "$file")
  read -r bc_ bw < <(best "$build/bench/raw_decode" decode "$file" -T "${options[@]}" -b 1.00)
  printf '%-28s decode  dcraw %6.2f s cpu %6.2f s wall | built-in %6.2f s cpu %6.2f s wall | wall ratio %.2f\n' \
    "$label" "$dc" "$dw" "$bc_" "$bw" "$(echo "$bw / $dw" | bc -l)"
  (cd "$work" && read -r ec ew < <(best "$build/orvane" -x dcraw --raw " ${options[*]}" -o "$work/x.tif" "$file") &&
   read -r ic iw < <(best "$build/orvane" --raw " ${options[*]}" -o "$work/b.tif" "$file") &&
   printf '%-28s engine  dcraw %6.2f s cpu %6.2f s wall | built-in %6.2f s cpu %6.2f s wall | wall ratio %.2f\n' \
     "$label" "$ec" "$ew" "$ic" "$iw" "$(echo "$iw / $ew" | bc -l)")
}

"$build/bench/raw_decode" write "$width" "$height" "$work/test.dng"
measure "$work/test.dng" "test DNG ${width}x${height}"
[ -n "$extra" ] && measure "$extra" "$(basename "$extra")"
exit 0
