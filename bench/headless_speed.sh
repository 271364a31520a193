#!/usr/bin/env bash
# Headless speed of volume 1 in both builds, as a ratio to real time: 60 s of virtual time at
# the set-up dialog, in the main menu, and playing the map board with scripted walking.
# Prints virtual seconds per wall-clock second and per CPU second, and the peak memory.
#   bench/headless_speed.sh [BUILD_DIR]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runstat=$build/bench/runstat
for f in "$runstat" "$build/shell/rysa1" "$build/shell/rysa1sb"; do
  [ -x "$f" ] || { echo "missing $f: build first (scripts/build.sh $build)" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Walking right and left on the map board, a step change every 1.5 s.
walk() {
  local t=4
  while ((t < 62)); do
    echo "at ${t}s key down Right"
    echo "at $((t + 1)).5s key up Right"
    echo "at $((t + 2))s key down Left"
    echo "at $((t + 3)).5s key up Left"
    t=$((t + 4))
  done
}

scenario() {
  case $1 in
    dialog) echo "at 60s stop" ;;
    menu) printf 'at 1s type "nnkv"\nat 61s stop\n' ;;
    play) printf 'at 1s type "nnkv"\nat 3s key press P\n'; walk; echo "at 63s stop" ;;
  esac
}

virtual_seconds() {
  case $1 in
    dialog) echo 60 ;;
    menu) echo 61 ;;
    play) echo 63 ;;
  esac
}

printf '%-8s %-8s %9s %9s %10s %8s\n' program scene "x wall" "x cpu" "wall s" "peak MB"
for program in rysa1 rysa1sb; do
  for scene in dialog menu play; do
    rm -rf "$work/drive" "$work/out"
    cp -r "$build/drive" "$work/drive"
    scenario "$scene" >"$work/script"
    line=$(PC_HOST=headless PC_DRIVE="$work/drive" PC_SCRIPT="$work/script" PC_OUT="$work/out" \
           "$runstat" "$build/shell/$program" 2>&1 >/dev/null | grep '^runstat ')
    wall=$(sed 's/.*wall=\([^ ]*\).*/\1/' <<<"$line")
    cpu=$(sed 's/.*cpu=\([^ ]*\).*/\1/' <<<"$line")
    rss=$(sed 's/.*maxrss_kb=\([^ ]*\).*/\1/' <<<"$line")
    v=$(virtual_seconds "$scene")
    awk -v p="$program" -v s="$scene" -v v="$v" -v w="$wall" -v c="$cpu" -v r="$rss" \
      'BEGIN { printf "%-8s %-8s %9.0f %9.0f %10.3f %8.1f\n", p, s, v / w, v / (c > 0 ? c : 0.001), w, r / 1024 }'
  done
done
