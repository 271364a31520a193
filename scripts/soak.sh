#!/usr/bin/env bash
# The long soak: random play over every sample board of every volume in both builds, in the
# sanitizer build (build-asan) with leak detection. SECONDS of virtual play per board (default
# 62: about an hour in all over the 29 boards played in two builds).
#   scripts/soak.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-62}
scripts/build_asan.sh
export ASAN_OPTIONS=detect_leaks=1
for volume in 1 2 3; do
  for build in "" sb; do
    "build-asan/fuzz/soak_${volume}${build}" "$seconds"
  done
done
