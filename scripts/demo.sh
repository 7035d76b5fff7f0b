#!/usr/bin/env bash
# Installs what is missing, builds what the demo needs (the engine and the
# sample-bracket tool, not the window, the tests or the benchmarks), and
# fuses a sample exposure bracket.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
BUILD_TARGET="orvane make-sample-bracket" bash scripts/build.sh build
bash scripts/demo-main-job.sh build
