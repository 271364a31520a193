#!/usr/bin/env bash
# Sets up, builds and runs every test: a normal build, then one under AddressSanitizer (with
# leak detection) and UndefinedBehaviorSanitizer; then each fuzz target briefly (clang).
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
jobs=$(nproc)
scripts/build.sh build -DRYSA_WERROR=ON
ctest --test-dir build --output-on-failure --parallel "$jobs"
scripts/build.sh build-asan -DRYSA_WERROR=ON -DRYSA_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build-asan --output-on-failure --parallel "$jobs"
scripts/fuzz.sh
