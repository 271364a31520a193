#!/usr/bin/env bash
# Configures and builds the sanitizer build with clang: every test and every fuzz target in
# one tree, under AddressSanitizer and UndefinedBehaviorSanitizer (the sanitizers
# RYSA_SANITIZERS names), the system's code with the fuzzers' coverage. A debug build (asserts
# on) optimised a little, as fuzzers are: the tests run in a fraction of the time they take
# unoptimised.
#   scripts/build_asan.sh [DIR [cmake options...]]   (default DIR: build-asan)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-asan}
shift || true
scripts/build.sh "$dir" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
  -DRYSA_WERROR=ON -DRYSA_SANITIZE=ON -DRYSA_FUZZ=ON "$@"
