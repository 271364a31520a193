#!/usr/bin/env bash
# Sets up, builds and runs every test: a normal build (gcc), then, with clang, one under
# AddressSanitizer (with leak detection) and UndefinedBehaviorSanitizer that also holds the fuzz
# targets; then each fuzz target briefly.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
jobs=$(nproc)
scripts/build.sh build -DRYSA_WERROR=ON
ctest --test-dir build --output-on-failure --parallel "$jobs"
scripts/build_asan.sh
ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build-asan --output-on-failure --parallel "$jobs"
scripts/fuzz.sh
