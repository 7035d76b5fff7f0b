#!/usr/bin/env bash
# Frame alignment: orvane's registration against Hugin's align_image_stack
# on the same frames, same run. Prints, per case and tool, wall time, CPU
# time, peak memory and, for the synthetic sets with known motion, the
# misalignment left after alignment (mean corner distance in pixels,
# measured on the aligned outputs against the aligned middle frame).
# orvane's times cover reading, estimating and warping (no writing: in the
# engine the warped frames go straight on); align_image_stack's cover its
# whole run, which also writes the aligned frames. Then whole runs of the
# real sets: orvane --align against align_image_stack -a followed by
# enfuse.
#
# Usage: bench/align_compare.sh [--build DIR]
#   --build DIR   build folder holding bench/align_residual (default: build)
# Cases: synthetic sets of seven frames cut from pcb_004 (shifts up to
# 25 px, rotations up to 1.4 degrees, scales 0.988 to 1.015) and from the
# house bracket's C (the same motions and -2 to +2 EV); then the real pcb
# focus stack and house bracket (time only). Inputs come from
# ../shared/data; missing ones are skipped, and so is align_image_stack
# when it is not installed.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build="$2"; shift 2 ;;
    -h|--help) sed -n '2,20p' "$0"; exit 0 ;;
    *) echo "align_compare: unknown argument $1" >&2; exit 2 ;;
  esac
done

tool="$build/bench/align_residual"
[ -x "$tool" ] || cmake --build "$build" --target align_residual >/dev/null
orvane="$build/orvane"
[ -x "$orvane" ] || cmake --build "$build" --target orvane >/dev/null
data=../shared/data
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
have_ais=0
command -v align_image_stack >/dev/null && have_ais=1

# Runs a command under /usr/bin/time; sets wall, cpu (user + system) and
# mem (MB), keeps its output in $work/out.
measure() {
  /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$@" >"$work/out" 2>&1
  local user sys kb
  read -r wall user sys kb <"$work/time"
  cpu=$(echo "$user + $sys" | bc)
  mem=$((kb / 1024))
}

row() {  # case tool wall cpu mem residual note
  printf '| %-14s | %-30s | %7s | %7s | %6s | %9s | %s\n' "$@"
}

mean_residual() {  # reference frame...
  "$tool" residual "$@" | sed -n 's/^mean residual: \([0-9.]*\) px.*/\1/p'
}

row case tool "wall s" "CPU s" "MB" "residual" "notes"
row -------------- ------------------------------ ------- ------- ------ --------- -----

synthetic() {  # name source [--exposure]
  local name=$1 source=$2 flag=${3:-}
  [ -f "$source" ] || { echo "skipped $name: $source missing"; return; }
  local set="$work/$name"
  mkdir -p "$set/ours" "$set/chain" "$set/ais" "$set/aism"
  "$tool" make-set $flag "$source" "$set" >/dev/null
  local frames=("$set"/frame_{0..6}.tif)
  local others=(0 1 2 4 5 6)

  # Timed: read, estimate and warp, as the engine does; the aligned
  # frames are written in a second, untimed run for the residual.
  measure "$tool" ours --warp --truth "$set/truth.txt" "${frames[@]}"
  local truth_error
  truth_error=$(sed -n 's/^mean corner error.*: \([0-9.]*\) px/\1/p' "$work/out")
  "$tool" ours --out "$set/ours" "${frames[@]}" >/dev/null
  local residual
  residual=$(mean_residual "$set/ours/aligned_3.tif" $(for i in "${others[@]}"; do echo "$set/ours/aligned_$i.tif"; done))
  row "$name" "orvane (to middle frame)" "$wall" "$cpu" "$mem" "$residual" "known-motion error $truth_error px"

  measure "$tool" ours --chain --warp --truth "$set/truth.txt" "${frames[@]}"
  truth_error=$(sed -n 's/^mean corner error.*: \([0-9.]*\) px/\1/p' "$work/out")
  "$tool" ours --chain --out "$set/chain" "${frames[@]}" >/dev/null
  residual=$(mean_residual "$set/chain/aligned_3.tif" $(for i in "${others[@]}"; do echo "$set/chain/aligned_$i.tif"; done))
  row "$name" "orvane (chained neighbours)" "$wall" "$cpu" "$mem" "$residual" "known-motion error $truth_error px"

  if [ $have_ais = 1 ]; then
    measure align_image_stack -a "$set/ais/a_" "${frames[@]}"
    residual=$(mean_residual "$set/ais/a_0003.tif" $(for i in "${others[@]}"; do echo "$set/ais/a_000$i.tif"; done))
    row "$name" "align_image_stack -a" "$wall" "$cpu" "$mem" "$residual" ""
    measure align_image_stack -m -a "$set/aism/a_" "${frames[@]}"
    residual=$(mean_residual "$set/aism/a_0003.tif" $(for i in "${others[@]}"; do echo "$set/aism/a_000$i.tif"; done))
    row "$name" "align_image_stack -m -a" "$wall" "$cpu" "$mem" "$residual" "(-m: also fits scale)"
  fi
}

real() {  # name frame...
  local name=$1
  shift
  [ -f "$1" ] || { echo "skipped $name: $1 missing"; return; }
  mkdir -p "$work/$name/ours" "$work/$name/ais"
  measure "$tool" ours --warp "$@"
  local refused
  refused=$(sed -n 's/^frames not registered: //p' "$work/out")
  row "$name" "orvane (to middle frame)" "$wall" "$cpu" "$mem" "" "not registered: $refused"
  measure "$tool" ours --chain --warp "$@"
  refused=$(sed -n 's/^frames not registered: //p' "$work/out")
  row "$name" "orvane (chained neighbours)" "$wall" "$cpu" "$mem" "" "not registered: $refused"
  if [ $have_ais = 1 ]; then
    measure align_image_stack -a "$work/$name/ais/a_" "$@"
    row "$name" "align_image_stack -a" "$wall" "$cpu" "$mem" "" ""
    measure align_image_stack -m -a "$work/$name/ais/m_" "$@"
    row "$name" "align_image_stack -m -a" "$wall" "$cpu" "$mem" "" ""
  fi
}

# Whole runs: orvane --align (alignment inside the fusion) against
# align_image_stack -a writing the aligned frames, then enfuse fusing them,
# with the same blend options as bench/compare-enfuse. orvane's alignment
# time comes from its -dt lines: estimation ("Align images") plus the
# resampling of the moved frames during the analysis.
whole_run() {  # name "orvane options" "enfuse options" frame...
  local name=$1 ours=$2 theirs=$3
  shift 3
  [ -f "$1" ] || return
  [ -x "$orvane" ] || return
  local dir="$work/$name/whole"
  mkdir -p "$dir"
  # shellcheck disable=SC2086
  measure "$orvane" --align -dt $ours -o "$dir/orvane.tif" "$@"
  local o_wall=$wall o_cpu=$cpu o_mem=$mem estimate resample
  estimate=$(sed -n 's/^Align images: *Elapsed time=\([0-9.]*\) secs.*/\1/p' "$work/out")
  resample=$(grep -o 'Resample aligned frame: *Elapsed time=[0-9.]*' "$work/out" |
    sed 's/.*=//' | paste -sd+ - | bc)
  row "$name" "orvane --align (whole run)" "$o_wall" "$o_cpu" "$o_mem" "" \
    "alignment ${estimate:-?} s estimate + ${resample:-0} s resample (CPU of both workers)"
  if [ $have_ais = 1 ] && command -v enfuse >/dev/null; then
    measure align_image_stack -a "$dir/a_" "$@"
    local a_wall=$wall a_cpu=$cpu a_mem=$mem
    # shellcheck disable=SC2086
    measure enfuse $theirs -o "$dir/enfuse.tif" "$dir"/a_*.tif
    local e_wall=$wall e_cpu=$cpu e_mem=$mem
    local t_wall t_cpu t_mem
    t_wall=$(echo "$a_wall + $e_wall" | bc)
    t_cpu=$(echo "$a_cpu + $e_cpu" | bc)
    t_mem=$((a_mem > e_mem ? a_mem : e_mem))
    row "$name" "align_image_stack -a + enfuse" "$t_wall" "$t_cpu" "$t_mem" "" \
      "align_image_stack ${a_wall} s, enfuse ${e_wall} s"
    row "$name" "ratio orvane / the pair" "$(echo "scale=2; $o_wall / $t_wall" | bc)" \
      "$(echo "scale=2; $o_cpu / $t_cpu" | bc)" "$(echo "scale=2; $o_mem / $t_mem" | bc)" "" \
      "alignment alone: $(echo "scale=2; (${estimate:-0} + ${resample:-0}) / $a_wall" | bc) of align_image_stack"
  fi
}

synthetic pcb-synthetic "$data/pcb/pcb_004.jpg"
synthetic house-synthetic "$data/house/C.jpg" --exposure
real pcb $data/pcb/pcb_00{1..7}.jpg
real house $data/house/{A,B,C,D}.jpg
whole_run pcb "-p 1 --wExposure 0 --wSaturation 0 --wContrast 1 --wMode 1" \
  "--exposure-weight=0 --saturation-weight=0 --contrast-weight=1 --hard-mask" $data/pcb/pcb_00{1..7}.jpg
whole_run house "" "" $data/house/{A,B,C,D}.jpg
