#!/usr/bin/env bash
# Sets up, builds and runs every test: a normal build, then one under AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
jobs=$(nproc)
scripts/build.sh build -DRYSA_WERROR=ON
ctest --test-dir build --output-on-failure --parallel "$jobs"
scripts/build.sh build-asan -DRYSA_WERROR=ON -DRYSA_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
ASAN_OPTIONS=detect_leaks=0 ctest --test-dir build-asan --output-on-failure --parallel "$jobs"
