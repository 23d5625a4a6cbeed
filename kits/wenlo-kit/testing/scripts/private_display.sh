#!/bin/bash
# Runs a shell command line on an X server of its own: the server picks a free display itself
# (-displayfd), so tests started side by side never share one, as xvfb-run -a's guess from the
# lock files lets them. Usage: private_display.sh COMMAND_LINE
set -u
dir=$(mktemp -d -t tolvane-x.XXXXXX) || exit 70
pid=
stop() { [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; rm -rf "$dir"; }
trap stop EXIT
mkfifo "$dir/display" || exit 70
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$dir/display" 2>"$dir/server.log" &
pid=$!
# The server writes its display number once it takes connections; nothing means it failed.
read -r number <"$dir/display"
if [ -z "${number:-}" ]; then
  echo "Xvfb failed to start:" >&2
  cat "$dir/server.log" >&2
  exit 70
fi
DISPLAY=:$number bash -c "$1"
