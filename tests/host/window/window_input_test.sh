#!/usr/bin/env bash
# The SDL window's own input path, with keys sent into the window by xdotool under a virtual
# X display (run it through scripts/with_xvfb.sh):
#  1. volume 1's set-up dialog is answered and a game started from the menu: the window ends
#     showing the map board;
#  2. keys reach the keyboard controller as their scan codes, and a key held while the window
#     loses focus is let go; the program ends on a cleared screen and the window closes at once;
#  3. a program that ends on a text screen with something on it keeps the window until a key.
#   window_input_test.sh GAME KEYLOG DRIVE OUT PNG_CHECK PCDEMO
set -euo pipefail
game=$1 keylog=$2 drive=$3 out=$4 check=$5 pcdemo=$6
command -v xdotool >/dev/null || { echo "xdotool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
rm -rf "$out"
mkdir -p "$out/drive"
cp -r "$drive"/. "$out/drive"

fail() {
  echo "FAILED: $*" >&2
  for log in "$out"/*.log; do
    echo "--- $log" >&2
    cat "$log" >&2
  done
  exit 1
}

# The window of a program once it is shown, with the keyboard focus.
focus_window() {
  local w
  w=$(timeout 60 xdotool search --sync --onlyvisible --name "^$1\$" | head -1)
  [ -n "$w" ] || fail "no window named $1"
  xdotool windowfocus --sync "$w"
  echo "$w"
}

# 1. Digital sound no, music no, the keyboard (asked only with a joystick), VGA; then P in
# the menu. The keys wait in the BIOS buffer until each question reads them.
PC_HOST=sdl PC_DRIVE="$out/drive" PC_SDL_SCALE=2 PC_SDL_SHOT="$out/game.png" PC_SDL_QUIT_MS=15000 \
  "$game" >"$out/game.log" 2>&1 &
pid=$!
focus_window RYSA1 >/dev/null
xdotool key --delay 150 n n k v p
status=0
wait "$pid" || status=$?
[ "$status" -eq 255 ] || fail "the game ended with $status, not by PC_SDL_QUIT_MS"
# The play area of the 640x480 window (the 320x200 picture at 4:3) shows the board.
"$check" "$out/game.png" 176 58 608 403 6 >>"$out/game.log" || fail "no board in the play area of $out/game.png"

# 2. Scan codes of a letter, a shifted digit, a grey arrow and the keypad Enter; then Right
# held down while the focus goes elsewhere, and released there.
PC_HOST=sdl PC_DRIVE="$out/drive" PC_SDL_SCALE=1 "$keylog" >"$out/keylog.log" 2>&1 &
pid=$!
window=$(focus_window KEYLOG)
root=$(xdotool search --maxdepth 0 --name '')
xdotool mousemove 0 0  # keys sent to the root window go to no window of ours
xdotool key --delay 150 a shift+1 Up KP_Enter
xdotool keydown Right
sleep 0.3
xdotool windowfocus --sync "$root"
sleep 0.3
xdotool keyup Right
xdotool windowfocus --sync "$window"
sleep 0.3
xdotool key Escape
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "keylog ended with $status"
bytes=$(cat "$out/drive/keys.txt")
echo "keylog: $bytes" >>"$out/keylog.log"
expected='^1E 9E 2A 02 AA 82 E0 48 E0 C8 E0 1C E0 9C (E0 4D )+E0 CD 01 (81 )?$'
[[ $bytes =~ $expected ]] || fail "scan codes '$bytes' are not $expected"

# 3. pcdemo leaves its screen as it is on Escape: the window stays until the next key.
PC_HOST=sdl PC_DRIVE="$out/drive" PC_SDL_SCALE=1 "$pcdemo" >"$out/pcdemo.log" 2>&1 &
pid=$!
focus_window PCDEMO >/dev/null
xdotool key Escape
sleep 1
kill -0 "$pid" 2>/dev/null || fail "the window closed on pcdemo's last screen without a key"
xdotool key space
status=0
timeout 10 tail --pid="$pid" -f /dev/null || fail "a key did not close the window"
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "pcdemo ended with $status"
echo "window input: the dialog answered, a game started, keys and focus as expected, the last screen kept"
