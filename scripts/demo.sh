#!/usr/bin/env bash
# Installs what is missing, builds, and fuses a sample exposure bracket.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh build
bash scripts/demo-main-job.sh build
