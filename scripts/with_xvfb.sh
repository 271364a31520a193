#!/usr/bin/env bash
# Runs a command on a virtual X display of its own and exits with the command's own status.
# Xvfb picks a free display itself and names it through -displayfd, so runs side by side never
# race for one; clients get in with a cookie of this run only. The display is ended whatever
# the command does, and a failure to tidy up after it never changes the status.
#   scripts/with_xvfb.sh [-s "XVFB ARGUMENTS"] COMMAND [ARGUMENT...]
#   (default Xvfb arguments: -screen 0 1024x768x24); 125: no display could be started.
set -uo pipefail
server_args="-screen 0 1024x768x24"
if [ "${1:-}" = "-s" ]; then
  server_args=${2:?-s needs the Xvfb arguments}
  shift 2
fi
[ $# -gt 0 ] || { echo "usage: $0 [-s \"XVFB ARGUMENTS\"] COMMAND [ARGUMENT...]" >&2; exit 2; }
for tool in Xvfb xauth; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/setup.sh installs it)" >&2; exit 125; }
done

dir=$(mktemp -d "${TMPDIR:-/tmp}/xvfb.XXXXXX") || exit 125
server=""
finish() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
  fi
  rm -rf "$dir" 2>/dev/null || echo "with_xvfb: could not remove $dir" >&2
}
trap finish EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

# The server loads every cookie of its authority file, whatever display it names; the
# clients' file gets the same cookie under the display's number once it is known.
cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
: >"$dir/server" && : >"$dir/client" || exit 125
xauth -q -f "$dir/server" add :0 MIT-MAGIC-COOKIE-1 "$cookie" || exit 125
mkfifo "$dir/display" || exit 125
# shellcheck disable=SC2086  # the server's arguments are words
Xvfb -displayfd 3 -nolisten tcp -auth "$dir/server" $server_args 3>"$dir/display" \
  >"$dir/xvfb.log" 2>&1 &
server=$!
number=""
read -r -t 60 number <"$dir/display"
if ! [[ $number =~ ^[0-9]+$ ]]; then
  echo "with_xvfb: Xvfb did not start:" >&2
  tail -n 20 "$dir/xvfb.log" >&2
  exit 125
fi
export DISPLAY=":$number" XAUTHORITY="$dir/client"
xauth -q add "$DISPLAY" MIT-MAGIC-COOKIE-1 "$cookie" || exit 125

"$@"
exit $?
