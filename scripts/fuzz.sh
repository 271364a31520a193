#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer in the sanitizer build (build-asan, with the
# tests: scripts/build_asan.sh) and runs each from its committed corpus (fuzz/corpus/NAME) and
# the build's drive files.
#   scripts/fuzz.sh                  every target for 3 seconds (what CI runs)
#   scripts/fuzz.sh SECONDS [NAME..] the targets named (all by default) for SECONDS each; new
#                                    inputs are merged into fuzz/corpus afterwards
#   FUZZ_RUNS=N scripts/fuzz.sh ...  each target also stops after N runs
#   FUZZ_SANITIZERS=undefined ...     the sanitizers to build with (address,undefined by default)
#                                    in a build folder of their own without the tests,
#                                    build-fuzz-undefined here: about twice the runs a second,
#                                    without the address checks
# A finding stops the run with the input saved as BUILD/fuzz/finding-NAME-* (BUILD: build-asan
# by default).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-3}
shift || true
long=0
[ "$seconds" -gt 3 ] && long=1
sanitizers=${FUZZ_SANITIZERS:-address,undefined}
if [ "$sanitizers" = address,undefined ]; then
  build=build-asan
  scripts/build_asan.sh "$build"
else
  build=build-fuzz-${sanitizers//,/-}
  scripts/build_asan.sh "$build" -DRYSA_SANITIZERS="$sanitizers" -DRYSA_TESTS=OFF
fi
out=$build/fuzz
targets=("$@")
((${#targets[@]})) || mapfile -t targets <"$out/targets.txt"

# The drive files each target starts from, besides its corpus.
drive_files() {
  case $1 in
    shapes_*) echo rysa1.sha ;;
    tiles) echo rysa.dma ;;
    board) (cd "$build/drive" && ls -- *.ry?) ;;
    macro) (cd "$build/drive" && ls -- *.mac) ;;
    order) echo ORDER.DOC ;;
    library_*) (cd "$build/drive" && ls -- *.vcl) ;;
    instruments) echo audio.kva ;;
    songs_* | cmf) (cd "$build/drive" && ls -- *.ddt) ;;
  esac
}

export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
for t in "${targets[@]}"; do
  work=$out/work/$t
  drive=$out/drive_inputs/$t
  mkdir -p "$work" "$drive" "fuzz/corpus/$t"
  for f in $(drive_files "$t"); do cp -f "$build/drive/$f" "$drive/"; done
  log=$out/$t.log
  if ! "$out/fuzz_$t" -max_total_time="$seconds" -runs="${FUZZ_RUNS:--1}" -timeout=20 -rss_limit_mb=4096 \
      -print_final_stats=1 -artifact_prefix="$out/finding-$t-" \
      "$work" "fuzz/corpus/$t" "$drive" >"$log" 2>&1; then
    grep -E "FINDING|ERROR|SUMMARY" "$log" | head -5
    echo "fuzz_$t: finding (log $log)"
    exit 1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  echo "fuzz_$t: $runs runs, $rate a second, no finding"
  if ((long)); then
    "$out/fuzz_$t" -merge=1 "fuzz/corpus/$t" "$work" "$drive" >"$out/$t.merge.log" 2>&1
  fi
done
