#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those missing.
# Usage: scripts/install-deps.sh [extra-package ...]
set -euo pipefail

packages=(
  cmake g++ make pkg-config clang libclang-rt-14-dev
  libtiff-dev libjpeg62-turbo-dev zlib1g-dev libopencv-dev
  libexiv2-dev liblcms2-dev
  # Camera raw decoding inside the engine.
  libraw-dev
  # Colour profiles and the metadata lister that the tests and the README
  # listing use.
  icc-profiles-free exiftool
  libgtest-dev libgmock-dev libbenchmark-dev
  dcraw
  qt6-base-dev qt6-qpa-plugins fonts-dejavu-core
  xvfb xauth desktop-file-utils
  parallel groff
  # The picture quality index (bench/quality) and its tests.
  python3-numpy python3-opencv
  # Peers that the benchmarks compare against (bench/compare-enfuse,
  # bench/align_compare.sh); no test needs them.
  hugin-tools enfuse
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y "${missing[@]}"
fi
