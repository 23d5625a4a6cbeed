#!/usr/bin/python3
"""Fits the velocity scale of each drum piece (onset-core's hit_velocity.cpp, velocity_scale):
renders each piece at velocities 40..127 through FluidR3 and TimGM6mb, alone and struck with a
kick or a snare, over a steady kick and snare backbeat that sets the buffer's gain, reads the
velocities back with `tolvane-dev analyze --stem` and prints, per piece and soundfont, the scale
that brings the median of played / read to 1 (the scale in use times that median); the scale
written in the code sits between the two soundfonts.

  fit_velocity.py TOLVANE_DEV [--dir DIR]
"""
import json, os, subprocess, sys, tempfile

import mido

FONTS = {"FluidR3_GM": "/usr/share/sounds/sf2/FluidR3_GM.sf2", "TimGM6mb": "/usr/share/sounds/sf2/TimGM6mb.sf2"}
# GM key -> (piece the analysis names, the family it may be named within, the scale in use).
PIECES = {
    36: ("kick", {"kick"}, 112), 38: ("snare", {"snare"}, 107),
    42: ("closed_hat", {"closed_hat", "pedal_hat"}, 360), 46: ("open_hat", {"open_hat"}, 450),
    51: ("ride", {"ride"}, 330), 49: ("crash", {"crash"}, 450),
    45: ("low_tom", {"low_tom", "mid_tom", "high_tom"}, 100), 48: ("mid_tom", {"low_tom", "mid_tom", "high_tom"}, 100),
}
BPM = 100.0
BEAT = 60000.0 / BPM
VELOCITIES = list(range(40, 128, 8)) + [127]


def groove(key):
    """Eight bars: kick 110 on 1 and 3, snare 105 on 2 and 4; the piece under test at each velocity
    in turn on the 'and' of 1 (alone), and, unless it is the kick or snare, on 3 (with the kick)."""
    hits, truth = [], []
    for bar, v in enumerate(VELOCITIES):
        t0 = 500.0 + bar * 4 * BEAT
        for b in (0, 2):
            hits.append((t0 + b * BEAT, 36, 110))
        for b in (1, 3):
            hits.append((t0 + b * BEAT, 38, 105))
        hits.append((t0 + 0.5 * BEAT, key, v))
        truth.append((t0 + 0.5 * BEAT, v))
        if key not in (36, 38):
            hits.append((t0 + 2 * BEAT, key, v))
            truth.append((t0 + 2 * BEAT, v))
    return sorted(hits), truth, 500.0 + len(VELOCITIES) * 4 * BEAT + 2000.0


def write_midi(hits, length_ms, path):
    f = mido.MidiFile(type=0, ticks_per_beat=480)
    t = mido.MidiTrack()
    f.tracks.append(t)
    t.append(mido.MetaMessage("set_tempo", tempo=round(60e6 / BPM)))
    tick = lambda ms: round(ms * 480 * BPM / 60000)
    ev = []
    for ms, key, v in hits:
        ev.append((tick(ms), 1, mido.Message("note_on", channel=9, note=key, velocity=v)))
        ev.append((tick(ms) + 40, 0, mido.Message("note_off", channel=9, note=key, velocity=0)))
    now = 0
    for at, _, m in sorted(ev, key=lambda e: (e[0], e[1])):
        t.append(m.copy(time=at - now))
        now = at
    t.append(mido.MetaMessage("end_of_track", time=max(tick(length_ms) - now, 0)))
    f.save(path)


def median(values):
    s = sorted(values)
    return s[len(s) // 2] if s else float("nan")


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    dev = sys.argv[1]
    folder = sys.argv[sys.argv.index("--dir") + 1] if "--dir" in sys.argv else tempfile.mkdtemp(prefix="fit-velocity-")
    os.makedirs(folder, exist_ok=True)
    print(f"{'piece':<11} {'in use':>6} " + " ".join(f"{name:>11}" for name in FONTS) + "   (scale that reads as played)")
    for key, (piece, family, scale) in PIECES.items():
        fitted = []
        for name, font in FONTS.items():
            hits, truth, length = groove(key)
            mid = os.path.join(folder, f"{key}.mid")
            wav = os.path.join(folder, f"{key}.{name}.wav")
            write_midi(hits, length, mid)
            subprocess.run(["fluidsynth", "-ni", "-q", "-R", "0", "-C", "0", "-g", "0.8", "-r", "44100", "-F", wav,
                            font, mid], check=True, capture_output=True)
            norm = wav + ".norm.wav"
            subprocess.run(["sox", "--norm=-1", wav, norm], check=True)
            events = json.loads(subprocess.run([dev, "analyze", norm, "--stem"], check=True, capture_output=True,
                                               text=True).stdout)["events"]
            ratios = []
            for ms, v in truth:
                near = [e for e in events if e["piece"] in family and abs(e["timestampMs"] - ms) <= 35]
                if near:
                    ratios.append(v / max(1, near[0]["velocity"]))
            fitted.append(scale * median(ratios))
        print(f"{piece:<11} {scale:>6} " + " ".join(f"{f:>11.0f}" for f in fitted))


if __name__ == "__main__":
    main()
