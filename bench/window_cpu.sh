#!/usr/bin/env bash
# CPU share of volume 1 in the SDL window under a virtual X display (Xvfb, SDL's default
# renderer; SDL_AUDIODRIVER picks the audio device, none if SDL finds none): 20 s waiting at
# the set-up dialog; 20 s in the main menu (Up on its first item every 8 s keeps its demos from
# starting); 20 s of the demos the menu starts after a while without a key (levels played with
# the view scrolling); 20 s playing the map board in VGA, walking right and left; and the same
# with the music on. All but the last scene answer the dialog without digital sound or music.
# Keys go into the window with xdotool. Prints the share of one core each scene took, and the
# peak memory.
#   bench/window_cpu.sh [BUILD_DIR] [PROGRAM] [SECONDS]   (default: build rysa1 20)
set -euo pipefail
self=$(realpath "$0")
cd "$(dirname "$0")/.."
build=${1:-build}
program=${2:-rysa1}
seconds=${3:-20}
for tool in Xvfb xauth xdotool; do
  command -v "$tool" >/dev/null || { echo "needs $tool (scripts/setup.sh installs it)" >&2; exit 1; }
done
[ -x "$build/shell/$program" ] || { echo "missing $build/shell/$program: build first" >&2; exit 1; }

if [ -z "${WINDOW_CPU_INNER:-}" ]; then
  WINDOW_CPU_INNER=1 exec scripts/with_xvfb.sh -s "-screen 0 1280x1024x24" "$self" "$@"
fi

work=$(mktemp -d)
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
hz=$(getconf CLK_TCK)

# CPU clock ticks the process has used so far (user and system, all threads).
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

start() {
  rm -rf "$work/drive"
  cp -r "$build/drive" "$work/drive"
  PC_HOST=sdl PC_DRIVE="$work/drive" "$build/shell/$program" >"$work/log" 2>&1 &
  pid=$!
  local name=${program^^}
  window=$(timeout 20 xdotool search --sync --name "^$name\$" | head -1)
  xdotool windowfocus --sync "$window"
  sleep 3
}

stop() {
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=""
}

keys() {
  for k in "$@"; do
    xdotool key --delay 100 "$k"
    sleep 0.5
  done
}

# Measures the process for $seconds; a background job may feed keys meanwhile.
measure() {
  local scene=$1 before after peak
  before=$(cpu_ticks "$pid")
  sleep "$seconds"
  after=$(cpu_ticks "$pid")
  peak=$(awk '/VmHWM/ { print $2 }' "/proc/$pid/status")
  awk -v prog="$program" -v s="$scene" -v d="$((after - before))" -v hz="$hz" -v t="$seconds" -v p="$peak" \
    'BEGIN { printf "%-8s %-8s %7.2f %% of a core %8.1f MB peak\n", prog, s, 100 * d / hz / t, p / 1024 }'
}

# Up on the menu's first item moves nothing, but counts as a key for the menu's idle time.
stay_in_menu() {
  while kill -0 "$pid" 2>/dev/null; do
    sleep 8
    xdotool key Up
  done
}

# Runs a background job that feeds keys while the process is measured.
measure_with() {
  local scene=$1 job
  shift
  "$@" &
  job=$!
  measure "$scene"
  kill "$job" 2>/dev/null || true
  wait "$job" 2>/dev/null || true
}

walk() {
  while kill -0 "$pid" 2>/dev/null; do
    xdotool keydown Right; sleep 1.5; xdotool keyup Right
    xdotool keydown Left; sleep 1.5; xdotool keyup Left
  done
}

echo "renderer: SDL default under Xvfb; audio: ${SDL_AUDIODRIVER:-SDL default}"
start
measure dialog
stop

start
keys n n k v
sleep 4
measure_with menu stay_in_menu
stop

start
keys n n k v
sleep 18  # the demos start after 300 ticks (16.5 s) without a key
measure demo
stop

start
keys n n k v
sleep 4
keys p
sleep 3
measure_with play walk
xdotool keyup Right keyup Left 2>/dev/null || true
stop

start
keys n y k v
sleep 4
keys p
sleep 3
measure_with music walk
xdotool keyup Right keyup Left 2>/dev/null || true
stop
