#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: a normal build,
# an AddressSanitizer + UndefinedBehaviorSanitizer build, and the fuzzers.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

echo "== normal build =="
bash scripts/build.sh build
(cd build && ctest --output-on-failure -j"$(nproc)")

echo "== sanitizer build =="
bash scripts/build.sh build-asan -DORVANE_SANITIZE=ON -DORVANE_BENCH=OFF
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j"$(nproc)")

if ls fuzz/*_fuzz.cpp >/dev/null 2>&1; then
  echo "== fuzzers =="
  CC=clang CXX=clang++ BUILD_TARGET=fuzzers bash scripts/build.sh build-fuzz \
    -DORVANE_FUZZ=ON -DORVANE_TESTS=OFF -DORVANE_BENCH=OFF
  bash scripts/run-fuzzers.sh build-fuzz "${FUZZ_SECONDS:-30}"
fi
echo "All tests passed."
