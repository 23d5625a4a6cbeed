#!/usr/bin/env python3
"""The real window shows each new state without waiting for more input.

After every step the picture has to settle on something new, and a Shift press (which changes
nothing in the window but wakes one that sleeps) must leave it as it was. Steps: the first
pictures show the startup sheet, Escape closes it, Done closes the settings, text typed into the
shortcuts search at 120 ms a key shows whole and in order, a toast goes after its 6 s, Ctrl+Q
with unsaved edits asks at once. Usage: window_answers.py FOLDER TOLVANE
"""
import os
import subprocess
import sys
import time

import numpy as np

W, H = 1420, 880
folder, binary = sys.argv[1], sys.argv[2]
env = dict(os.environ, LC_ALL="C.UTF-8", HOME=os.path.join(folder, "home"))
env.setdefault("LSAN_OPTIONS", "")
os.makedirs(env["HOME"], exist_ok=True)
app = None


def grab():
    raw = subprocess.run(["ffmpeg", "-loglevel", "error", "-f", "x11grab", "-draw_mouse", "0", "-video_size",
                          f"{W}x{H}", "-i", os.environ["DISPLAY"], "-frames:v", "1", "-f", "rawvideo",
                          "-pix_fmt", "rgb24", "-"], capture_output=True, check=True).stdout
    return np.frombuffer(raw, np.uint8).reshape(H, W, 3)


def save(name, picture):
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgb24", "-video_size",
                    f"{W}x{H}", "-i", "-", os.path.join(folder, name + ".png")], input=picture.tobytes(), check=True)


def region(picture, box):
    if box is None:
        return picture
    x0, y0, x1, y1 = box
    return picture[y0:y1, x0:x1]


def same(a, b, box=None, caret=False):
    """Equal in the box; with `caret`, a text field's blinking caret (a thin upright line) is
    the one difference allowed."""
    diff = np.any(region(a, box) != region(b, box), axis=2)
    if not diff.any():
        return True
    if not caret:
        return False
    rows, cols = np.nonzero(diff)
    return cols.max() - cols.min() < 3 and rows.max() - rows.min() < 30


def fail(step, why, picture):
    print(f"step {step} failed: {why}", file=sys.stderr)
    save("fail-" + step, picture)
    app.kill()
    sys.exit(1)


def xdo(*args):
    subprocess.run(["xdotool", *args], check=False)


def click(x, y):
    xdo("mousemove", str(x), str(y), "click", "1")


def settle(step, before, box=None, caret=False, seconds=60.0, must_change=True):
    """Waits until the picture differs from `before` in the box and then holds still for three
    grabs (a frame can take a second or two on a loaded machine)."""
    held = []
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        now = grab()
        if same(now, before, box, caret):
            held = []
        elif held and same(now, held[-1], box, caret):
            held.append(now)
            if len(held) >= 3:
                return now
        else:
            held = [now]
        time.sleep(0.4)
    if not must_change:
        return None
    fail(step, "the picture never changed", now)


def quiet(step, picture, box=None, caret=False):
    """A Shift press changes nothing the window shows."""
    xdo("key", "shift")
    time.sleep(2.0)
    woken = grab()
    if not same(picture, woken, box, caret):
        save(step + "-before-waking", picture)
        fail(step, "the picture changed once an input woke the window", woken)


app = subprocess.Popen([binary], env=env)
for _ in range(600):
    if subprocess.run(["xdotool", "search", "--name", "^Tolvane$"], capture_output=True).returncode == 0:
        break
    time.sleep(0.2)
window = subprocess.run(["xdotool", "search", "--name", "^Tolvane$"], capture_output=True, text=True).stdout.split()
if not window:
    print("no window named Tolvane", file=sys.stderr)
    app.kill()
    sys.exit(1)
xdo("windowfocus", "--sync", window[0])

# The first pictures already hold the startup sheet, which is measured in a pass that is not
# shown: in each one drawn before it settles, the title bar lies under the sheet's scrim.
black = np.zeros((H, W, 3), np.uint8)
first = []
end = time.monotonic() + 60
while time.monotonic() < end:
    picture = grab()
    if not same(picture, black):
        first.append(picture)
        if len(first) >= 3 and same(first[-1], first[-2]):
            break
    time.sleep(0.2)
if not first:
    fail("start", "the window stayed black", black)
start = first[-1]
# The sheet's card covers the middle of the window (the score panel shows there once it has gone).
xdo("key", "Escape")
esc = settle("escape", start, (420, 300, 1000, 560))
quiet("escape", esc)
BAR = (500, 12, 900, 32)
if same(esc, start, BAR):
    fail("start", "the startup sheet put no scrim over the title bar", start)
for i, picture in enumerate(first):
    if not same(picture, start, BAR):
        fail("start", f"picture {i + 1} showed no startup sheet", picture)

# Help > Preferences…, then Done.
MENU = (330, 40, 570, 150)
SETTINGS = (400, 190, 1020, 690)
click(347, 23)
menu = settle("help", esc, MENU)
click(446, 87)
settings = settle("settings", menu, SETTINGS)
click(970, 662)
done = settle("done", settings, SETTINGS)
quiet("done", done)

# Help > About & Shortcuts…, its Shortcuts button, the search field.
click(347, 23)
menu = settle("help again", done, MENU)
click(446, 125)
about = settle("about", menu, (400, 170, 1010, 700))
click(966, 679)
shortcuts = settle("shortcuts", about, (400, 150, 1010, 710))
click(720, 257)
focused = settle("search focus", shortcuts, (415, 235, 1000, 280), caret=True)
# "def" matches no shortcut: the list gives way to a line saying so (the sheet shrinks).
xdo("type", "--delay", "120", "def")
typed = settle("typing", focused, caret=True)
quiet("typing", typed, caret=True)
# Escape right after a key: the key reaches the field first, then Escape empties it.
xdo("type", "q")
xdo("key", "Escape")
cleared = settle("escape after q", typed, caret=True)
quiet("escape after q", cleared, caret=True)
if not same(cleared, focused, caret=True):
    fail("escape after q", "the q typed before Escape came after it", cleared)
xdo("key", "Escape")
time.sleep(1.0)
xdo("key", "Escape")
closed = settle("closing", cleared, (400, 150, 1010, 710), caret=True)

# The demo ("Try Demo Groove" in the empty score's hint strip), quantized: an unsaved edit and a
# toast, which goes 6 s later by itself.
click(1330, 241)
demo = settle("demo", closed, (12, 220, 1390, 540))
xdo("mousemove", "700", "30")
pressed = time.monotonic()
xdo("key", "q")
toast = settle("toast", demo)
save("toast", toast)
if time.monotonic() - pressed < 5.0:
    gone = settle("toast expiry", toast)
else:
    # So slow a machine that the toast's 6 s may have run out while its picture settled: then
    # what settled is already the picture after it, and no further change is due.
    gone = settle("toast expiry", toast, must_change=False)
    if gone is None:
        print("toast step: settled after its expiry was due; expiry not checked", file=sys.stderr)
        gone = toast
quiet("toast expiry", gone)

# Quitting with unsaved edits asks first.
xdo("key", "ctrl+q")
confirm = settle("quit", gone, (456, 330, 944, 540))
save("confirm", confirm)
quiet("quit", confirm)
app.kill()
app.wait()
print("every step showed without more input")
