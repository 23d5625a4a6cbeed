#!/bin/bash
# The main road through the real window, driven by xdotool: open "take 1.wav" (the dialogs are a
# zenity stand-in answering from a list), select all, raise the velocity, save, export the PDF,
# quit. Stills of each step go to the folder. Usage: main_road.sh FOLDER TOLVANE
set -u
# xdotool matches the window names (· and •) as UTF-8 only under a UTF-8 locale; a bare CI
# environment has none set.
export LC_ALL=C.UTF-8
T=$1; BIN=$2
export HOME=$T/home; mkdir -p "$HOME" "$T/fakebin"
export LSAN_OPTIONS=${LSAN_OPTIONS:-}
cat > "$T/answers" <<ANS
$T/take 1.wav
$T/take_1
$T/take_1.pdf
ANS
cat > "$T/fakebin/zenity" <<'Z'
#!/bin/sh
d=$(dirname "$0")/..
printf '%s\n' "$*" >> "$d/zenity.log"
line=$(head -n 1 "$d/answers"); sed -i 1d "$d/answers"
[ -z "$line" ] && exit 1
printf '%s\n' "$line"
Z
chmod +x "$T/fakebin/zenity"
export PATH=$T/fakebin:$PATH
shot() { ffmpeg -loglevel error -y -f x11grab -video_size 1420x880 -i "$DISPLAY" -frames:v 1 "$T/$1.png"; }
wait_name() { for i in $(seq 1 ${2:-600}); do xdotool search --name "^$1\$" >/dev/null 2>&1 && return 0; sleep 0.2; done; echo "no window named $1" >&2; return 1; }
# On a failed step: what the dialogs were asked and what the window last showed.
failed() {
  shot "fail-$1"; echo "step $1 failed; the window is named:" >&2
  xdotool search --name "^Tolvane" getwindowname %@ >&2 2>/dev/null
  echo "zenity was asked:" >&2; cat "$T/zenity.log" >&2 2>/dev/null
  kill $pid; exit "$2"
}
"$BIN" & pid=$!
wait_name "Tolvane" || exit 3
wid=$(xdotool search --name "^Tolvane$" | head -1)
xdotool windowfocus --sync "$wid" 2>/dev/null || true
sleep 1; shot 1-start
xdotool key Escape; sleep 1; shot 1-closed
# A key that reaches the window while the closing sheet still holds the keys is dropped; on a
# loaded machine that can take longer than the pause above, so ask again until the dialog runs.
for attempt in 1 2 3 4 5; do
  xdotool key ctrl+o
  for i in $(seq 1 50); do [ -s "$T/zenity.log" ] && break 2; sleep 0.2; done
done
wait_name "Tolvane · take 1.wav •" 900 || failed open 4
sleep 0.5; shot 2-opened
# Each key in a frame of its own: the selection Ctrl+A makes is there after the frame, so a
# Shift+Up read in the same frame (a slow frame on a loaded machine) would find none.
# The window hands a queued key on over several frames and waits for input between them; pointer
# moves give it those frames, so Shift+Up is in before Ctrl+S.
nudge() { for i in $(seq 1 10); do xdotool mousemove_relative -- 1 0; sleep 0.2; done; }
# Keys that arrive while the opened song is still being transcribed (long on a loaded machine)
# are not for the busy window, so the three are sent again until the save asks for its name.
for attempt in 1 2 3 4 5 6; do
  xdotool key ctrl+a; nudge; xdotool key shift+Up; nudge; xdotool key ctrl+s
  for i in $(seq 1 100); do [ "$(wc -l < "$T/zenity.log")" -ge 2 ] && break 2; sleep 0.2; done
done
wait_name "Tolvane · take_1.tolv" 600 || failed save 5
shot 3-saved
xdotool key ctrl+e
for i in $(seq 1 300); do [ -s "$T/take_1.pdf" ] && break; sleep 0.2; done
sleep 1; shot 4-exported
xdotool key ctrl+q
wait $pid; rc=$?
echo "exit=$rc"
exit $rc
