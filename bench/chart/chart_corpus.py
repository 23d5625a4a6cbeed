#!/usr/bin/python3
"""Writes and renders the chart benchmark's grooves (bench-side, not shipped).

Every groove is a General MIDI drum part with known bar lines: straight grooves in 4/4, 3/4 and
6/8, pickups of one and two beats, silent and accompanied intros, shuffles, jazz ride grooves,
12/8 triplet feels, straight grooves with triplet fills and sixteenth grooves with ghost notes
and tom fills, each steady and humanized (a drummer's timing wanders by up to 15 ms, the limbs
of one stroke together within a few ms; velocities by up to 15). Each is rendered through the FluidSynth soundfonts and two recorded
Hydrogen kits of the analysis corpus (played by its sampler, bench/analysis/kit_corpus.py), dry
at -1 dBFS peak; an accompaniment (bass and electric piano) is rendered by FluidSynth with
FluidR3 on its own channels and mixed under the kits.

  chart_corpus.py OUT [--jobs N] [--only TEXT]

OUT gets grooves/NAME.mid, grooves/NAME.truth.txt and NAME.SOURCE.wav (16-bit stereo, 44100 Hz),
and corpus.txt with one "wav truth source groove" line per rendering. A truth file holds
"bpm B" (quarter notes a minute), "meter N D", "bar_one_ms T", "feel straight|triplet",
"family F", "steady 0|1", then one "hit MS KEY VELOCITY POS" line per drum hit, POS its written
place in twelfths of a quarter from bar 1 (negative in a pickup). Files already there are kept.
"""
import math, os, random, subprocess, sys
from multiprocessing import Pool

import mido
import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "analysis"))
import kit_corpus  # noqa: E402  the sampler, the kits' key maps and the WAV writer

RATE = kit_corpus.RATE
KD, SD, HH, PH, OH, CY, RD = 36, 38, 42, 44, 46, 49, 51
T1, T3, T5, T6 = 50, 47, 43, 41

FONTS = {
    "FluidR3_GM": "/usr/share/sounds/sf2/FluidR3_GM.sf2",
    "TimGM6mb": "/usr/share/sounds/sf2/TimGM6mb.sf2",
    "MuseScore_Lite": "/usr/share/sounds/sf3/MuseScore_General_Lite.sf3",
    "Csound_GMbank": "/usr/share/sounds/sf2/sf_GMbank.sf2",
}
# Of the bench's recorded kits, two with a ride.
KITS = ("ForzeeStereo", "Millo_MultiLayered2")
ACCOMPANIMENT_FONT = FONTS["FluidR3_GM"]
Q = 12  # places per quarter: sixteenths and eighth triplets both fall on twelfths


class Groove:
    def __init__(self, name, family, bpm, meter=(4, 4), bars=8, lead_ms=0.0, humanize=False, feel="straight"):
        self.name, self.family, self.bpm, self.meter, self.bars = name, family, bpm, meter, bars
        self.lead_ms, self.humanize, self.feel = lead_ms, humanize, feel
        self.rng = random.Random(name)
        self.step_offsets = {}
        self.hits = []  # [ms, key, velocity, pos]
        self.accompaniment_from = None  # ms where the bass and keys start, or None
        self.pickup_q = 0  # twelfths of the pickup before bar 1

    def beat_ms(self):
        return 60000.0 / self.bpm

    def bar_q(self):
        return self.meter[0] * 4 * Q // self.meter[1]

    def bar_one_ms(self):
        return self.lead_ms + self.pickup_q / Q * self.beat_ms()

    def at(self, pos, key, velocity):
        ms = self.bar_one_ms() + pos / Q * self.beat_ms()
        if self.humanize:
            ms += self.step_offsets.setdefault(pos, self.rng.uniform(-12, 12)) + self.rng.uniform(-3, 3)
            velocity += self.rng.randint(-15, 15)
        self.hits.append([max(ms, 0.0), key, int(min(max(velocity, 1), 127)), pos])

    def bar(self, b, step_q, pairs):
        """Hits of bar b (0-based) at place*step_q twelfths."""
        for place, key, velocity in pairs:
            self.at(b * self.bar_q() + place * step_q, key, velocity)

    def length_ms(self):
        return self.bar_one_ms() + self.bars * self.bar_q() / Q * self.beat_ms() + 1500.0


# ---- the grooves ---------------------------------------------------------------------------------

def straight(meter, bpm, humanize):
    n, d = meter
    g = Groove(f"straight-{n}{d}-{bpm}-{'human' if humanize else 'steady'}", "straight", bpm, meter, humanize=humanize)
    eighths = n * 8 // d
    for b in range(g.bars):
        g.bar(b, 6, [(e, HH, 80) for e in range(eighths)])
        if n == 4:
            g.bar(b, 6, [(0, KD, 110), (4, KD, 110), (2, SD, 105), (6, SD, 105)])
        elif d == 4:
            g.bar(b, 6, [(0, KD, 110), (2, SD, 105), (4, SD, 105)])
        else:
            g.bar(b, 6, [(0, KD, 110), (3, SD, 105)])
    return g


def rock_bars(g, first=0, crash_every=4):
    """Eighth hats, kick on 1, 3 and the and of 3, snare on 2 and 4; a crash with the kick on the
    first bar and every crash_every bars."""
    for b in range(first, g.bars):
        crash = (b - first) % crash_every == 0
        g.bar(b, 6, [(e, HH, 88 if e % 2 == 0 else 70) for e in range(1 if crash else 0, 8)])
        if crash:
            g.bar(b, 6, [(0, CY, 112)])
        g.bar(b, 6, [(0, KD, 108), (4, KD, 108), (5, KD, 100), (2, SD, 110), (6, SD, 110)])


def sixteenth_bars(g, bars, crash_every=4):
    """Sixteenth hats (beats louder), kick on 1, the a of 2, 3 and the and of 3, snare on 2 and 4."""
    for b in bars:
        crash = b % crash_every == 0
        g.bar(b, 3, [(s, HH, 96 if s % 4 == 0 else (80 if s % 2 == 0 else 62)) for s in range(1 if crash else 0, 16)])
        if crash:
            g.bar(b, 3, [(0, CY, 112)])
        g.bar(b, 3, [(0, KD, 104), (7, KD, 100), (8, KD, 104), (10, KD, 100), (4, SD, 110), (12, SD, 110)])


def pickup_one(bpm, humanize):
    g = Groove(f"pickup1-44-{bpm}-{'human' if humanize else 'steady'}", "pickup", bpm, lead_ms=300.0, humanize=humanize)
    g.pickup_q = Q
    for i, v in enumerate((72, 84, 96, 108)):
        g.at(-Q + 3 * i, SD, v)
    rock_bars(g)
    return g


def pickup_two(bpm, humanize):
    g = Groove(f"pickup2-44-{bpm}-{'human' if humanize else 'steady'}", "pickup", bpm, lead_ms=300.0, humanize=humanize)
    g.pickup_q = 2 * Q
    for i, key in enumerate((T1, T1, T3, T5)):
        g.at(-2 * Q + 6 * i, key, 100)
    rock_bars(g)
    return g


def silence_intro(seconds, bpm, humanize):
    g = Groove(f"silence{seconds:g}-44-{bpm}-{'human' if humanize else 'steady'}", "intro", bpm,
               lead_ms=seconds * 1000.0, humanize=humanize)
    sixteenth_bars(g, range(g.bars))
    return g


def quiet_intro(seconds, bpm, humanize):
    """A room's hiss under the whole take (rendered in), the drums entering after `seconds`."""
    g = silence_intro(seconds, bpm, humanize)
    g.name = g.name.replace("silence", "quiet")
    return g


def accompanied_intro(beats, bpm, humanize):
    """Bass and keys start `beats` beats before the drums' bar 1 and go on under them."""
    g = Groove(f"accomp{beats}-44-{bpm}-{'human' if humanize else 'steady'}", "intro", bpm,
               lead_ms=beats * 60000.0 / bpm + 200.0, humanize=humanize)
    g.accompaniment_from = 200.0
    rock_bars(g)
    return g


def shuffle(bpm, humanize):
    g = Groove(f"shuffle-44-{bpm}-{'human' if humanize else 'steady'}", "shuffle", bpm, lead_ms=200.0,
               humanize=humanize, feel="triplet")
    for b in range(g.bars):
        g.bar(b, 4, [(3 * beat + p, HH, 92 if p == 0 else 68) for beat in range(4) for p in (0, 2)])
        g.bar(b, 4, [(0, KD, 108), (6, KD, 108), (3, SD, 110), (9, SD, 110)])
        if b % 2:
            g.bar(b, 4, [(8, KD, 100)])
        else:
            g.bar(b, 4, [(5, SD, 36)])
    return g


def jazz_ride(bpm, humanize):
    g = Groove(f"jazz-44-{bpm}-{'human' if humanize else 'steady'}", "jazz", bpm, lead_ms=200.0,
               humanize=humanize, feel="triplet")
    for b in range(g.bars):
        g.bar(b, 4, [(0, CY if b == 0 else RD, 110 if b == 0 else 84), (3, RD, 96), (5, RD, 70), (6, RD, 84),
                     (9, RD, 96), (11, RD, 70)])
        g.bar(b, 4, [(3, PH, 72), (9, PH, 72), (0, KD, 86)])
        if b % 2:
            g.bar(b, 4, [(8, SD, 62)])
    return g


def triplet_feel(bpm, humanize):
    g = Groove(f"triplets-44-{bpm}-{'human' if humanize else 'steady'}", "triplets", bpm, lead_ms=200.0,
               humanize=humanize, feel="triplet")
    for b in range(g.bars):
        g.bar(b, 4, [(t, HH, 90 if t % 3 == 0 else (64 if t % 3 == 1 else 74)) for t in range(12)])
        g.bar(b, 4, [(0, KD, 108), (5, KD, 98), (6, KD, 108), (3, SD, 110), (9, SD, 110)])
    return g


def triplet_fill(bpm, humanize):
    """Sixteenth grooves; every fourth bar ends in two beats of eighth triplets around the toms."""
    g = Groove(f"fill-44-{bpm}-{'human' if humanize else 'steady'}", "fill", bpm, lead_ms=200.0, humanize=humanize)
    fill_bars = [b for b in range(g.bars) if b % 4 == 3]
    sixteenth_bars(g, [b for b in range(g.bars) if b not in fill_bars])
    for b in fill_bars:
        g.bar(b, 3, [(s, HH, 96 if s % 4 == 0 else (80 if s % 2 == 0 else 62)) for s in range(8)])
        g.bar(b, 3, [(0, KD, 104), (4, SD, 110)])
        g.bar(b, 4, [(6, SD, 104), (7, SD, 96), (8, T1, 100), (9, T3, 100), (10, T5, 104), (11, T6, 108)])
    return g


def ghost_groove(bpm, humanize):
    """Sixteen bars of sixteenth grooves with ghost snares between the backbeats; every fourth bar
    ends in a beat of sixteenths around the toms."""
    g = Groove(f"ghosts-44-{bpm}-{'human' if humanize else 'steady'}", "ghosts", bpm, bars=16, lead_ms=200.0,
               humanize=humanize)
    sixteenth_bars(g, range(g.bars))
    for b in range(g.bars):
        g.bar(b, 3, [(s, SD, 30) for s in (3, 6, 9, 11)])
        if b % 4 == 3:
            g.bar(b, 3, [(12, T1, 104), (13, T3, 100), (14, T5, 104), (15, T6, 108)])
    # The fill takes the hats and snares of its beat.
    g.hits = [h for h in g.hits if not (h[1] in (HH, SD) and (h[3] // (4 * Q)) % 4 == 3 and h[3] % (4 * Q) >= 3 * Q)]
    return g


def all_grooves():
    out = []
    for meter in ((4, 4), (3, 4), (6, 8)):
        for bpm in (60, 87, 100, 106, 115, 132, 174, 200):
            for humanize in (False, True):
                out.append(straight(meter, bpm, humanize))
    for humanize in (False, True):
        out += [pickup_one(96, humanize), pickup_one(128, humanize), pickup_two(90, humanize),
                pickup_two(140, humanize)]
        out += [silence_intro(0.5, 100, humanize), silence_intro(1.5, 92, humanize),
                silence_intro(1.85, 116, humanize), silence_intro(4, 84, humanize), silence_intro(0.75, 115, humanize)]
        out += [quiet_intro(1.85, 104, humanize)]
        out += [accompanied_intro(1, 120, humanize), accompanied_intro(4, 96, humanize),
                accompanied_intro(8, 120, humanize)]
        out += [shuffle(bpm, humanize) for bpm in (64, 80, 96, 120, 160)]
        out += [jazz_ride(bpm, humanize) for bpm in (80, 100, 132, 160, 190)]
        out += [triplet_feel(bpm, humanize) for bpm in (90, 132)]
        out += [triplet_fill(bpm, humanize) for bpm in (100, 120)]
        out += [ghost_groove(bpm, humanize) for bpm in (96, 120)]
    return out


# ---- accompaniment -------------------------------------------------------------------------------

CHORDS = ((48, (60, 64, 67)), (45, (57, 60, 64)), (41, (57, 60, 65)), (43, (55, 59, 62)))  # C Am F G


def accompaniment(g):
    """(ms, off ms, channel, key, velocity): a bass on 1 and 3 and electric-piano chords on every
    beat, one chord a bar, from g.accompaniment_from to the end of the drums."""
    notes = []
    beat = g.beat_ms()
    start = g.accompaniment_from
    end = g.bar_one_ms() + g.bars * 4 * beat
    first = math.ceil((start - g.bar_one_ms()) / beat - 1e-9)
    k = first
    while g.bar_one_ms() + k * beat < end:
        t = g.bar_one_ms() + k * beat
        root, chord = CHORDS[(k // 4) % 4]
        if k % 2 == 0:
            notes.append((t, t + 1.8 * beat, 0, root, 96))
        for key in chord:
            notes.append((t, t + 0.7 * beat, 1, key, 72))
        k += 1
    return notes


# ---- files ---------------------------------------------------------------------------------------

def write_midi(g, path):
    """Format 1: the drums on channel 10, the accompaniment (if any) on channels 1 and 2. Drum
    notes are held a beat or until the key plays again (cymbals two beats)."""
    f = mido.MidiFile(type=1, ticks_per_beat=480)
    tick = lambda ms: max(int(round(ms * 480 * g.bpm / 60000.0)), 0)
    meta = mido.MidiTrack()
    meta.append(mido.MetaMessage("set_tempo", tempo=round(60e6 / g.bpm)))
    meta.append(mido.MetaMessage("time_signature", numerator=g.meter[0], denominator=g.meter[1]))
    meta.append(mido.MetaMessage("end_of_track", time=tick(g.length_ms())))
    f.tracks.append(meta)
    events = []
    by_key = {}
    for ms, key, _, _ in g.hits:
        by_key.setdefault(key, []).append(tick(ms))
    for ms, key, vel, _ in g.hits:
        on = tick(ms)
        later = [x for x in by_key[key] if x > on]
        off = on + (960 if key in (CY, RD) else 480)
        if later:
            off = min(off, later[0] - 1)
        events.append((on, 1, mido.Message("note_on", channel=9, note=key, velocity=vel)))
        events.append((max(off, on + 1), 0, mido.Message("note_off", channel=9, note=key, velocity=0)))
    if g.accompaniment_from is not None:
        events.append((0, -1, mido.Message("program_change", channel=0, program=33)))
        events.append((0, -1, mido.Message("program_change", channel=1, program=4)))
        for on, off, channel, key, vel in accompaniment(g):
            events.append((tick(on), 1, mido.Message("note_on", channel=channel, note=key, velocity=vel)))
            events.append((tick(off), 0, mido.Message("note_off", channel=channel, note=key, velocity=0)))
    track = mido.MidiTrack()
    now = 0
    for at, _, m in sorted(events, key=lambda e: (e[0], e[1])):
        track.append(m.copy(time=at - now))
        now = at
    track.append(mido.MetaMessage("end_of_track", time=max(tick(g.length_ms()) - now, 0)))
    f.tracks.append(track)
    f.save(path)
    # The truth is where the file puts each hit: its tick, not the unrounded time.
    ms_per_tick = 60000.0 / (480 * g.bpm)
    for h in g.hits:
        h[0] = tick(h[0]) * ms_per_tick


def write_truth(g, path):
    with open(path + ".part", "w") as f:
        f.write(f"bpm {g.bpm:.6f}\nmeter {g.meter[0]} {g.meter[1]}\nbar_one_ms {g.bar_one_ms():.3f}\n")
        f.write(f"feel {g.feel}\nfamily {g.family}\nsteady {0 if g.humanize else 1}\n")
        for ms, key, vel, pos in sorted(g.hits):
            f.write(f"hit {ms:.3f} {key} {vel} {pos}\n")
    os.replace(path + ".part", path)


def fluidsynth(mid, font, scratch):
    raw = scratch + ".raw"
    subprocess.run(["fluidsynth", "-ni", "-q", "-R", "0", "-C", "0", "-g", "0.8", "-r", str(RATE), "-O", "float",
                    "-T", "raw", "-F", raw, font, mid], capture_output=True, check=True)
    x = np.fromfile(raw, dtype=np.float32).reshape(-1, 2).astype(np.float64)
    os.remove(raw)
    return x


def drum_notes(mid):
    """(ms, key, velocity, off ms) of the drum channel, and the file's length in ms."""
    notes, open_notes, now = [], {}, 0.0
    for m in mido.MidiFile(mid):
        now += m.time * 1000.0
        if getattr(m, "channel", None) != 9:
            continue
        if m.type == "note_on" and m.velocity > 0:
            notes.append([now, m.note, m.velocity, None])
            open_notes[m.note] = notes[-1]
        elif m.type in ("note_off", "note_on") and m.note in open_notes:
            open_notes.pop(m.note)[3] = now
    for n in notes:
        if n[3] is None:
            n[3] = now
    return [tuple(n) for n in notes], now


def without_drums(mid, scratch):
    f = mido.MidiFile(mid)
    out = mido.MidiFile(type=1, ticks_per_beat=f.ticks_per_beat)
    for t in f.tracks:
        track, carry = mido.MidiTrack(), 0
        for m in t:
            if getattr(m, "channel", None) == 9:
                carry += m.time
                continue
            track.append(m.copy(time=m.time + carry))
            carry = 0
        out.tracks.append(track)
    path = scratch + ".accompaniment.mid"
    out.save(path)
    return path


def render(job):
    mid, name, source, wav = job
    if os.path.exists(wav):
        return
    scratch = wav[:-4]
    if source in FONTS:
        x = fluidsynth(mid, FONTS[source], scratch)
    else:
        notes, length_ms = drum_notes(mid)
        mapping = kit_corpus.KITS[source]
        x = kit_corpus.HydrogenKit(source).render([n for n in notes if n[1] in mapping], length_ms, mapping)
        x = x[: int(length_ms * RATE / 1000)]
        if any(m.type == "program_change" for m in mido.MidiFile(mid)):
            other = without_drums(mid, scratch)
            a = fluidsynth(other, ACCOMPANIMENT_FONT, scratch)
            os.remove(other)
            n = min(len(a), len(x))
            peak = np.abs(x).max()
            x = x[:n] + a[:n] * (0.5 * peak / max(np.abs(a).max(), 1e-9))
    if os.path.basename(wav).startswith("quiet"):
        # Hiss about 40 dB (RMS) under the drums' peak, a little darker than white.
        rng = np.random.default_rng(7)
        hiss = rng.standard_normal(x.shape)
        hiss[1:] += 0.6 * hiss[:-1]
        x = x + hiss * (0.01 * np.abs(x).max() / np.abs(hiss).max() * 4.0)
    kit_corpus.write_wav(wav, x, -1)


def main():
    out = sys.argv[1]
    jobs = int(sys.argv[sys.argv.index("--jobs") + 1]) if "--jobs" in sys.argv else 2
    only = sys.argv[sys.argv.index("--only") + 1] if "--only" in sys.argv else ""
    grooves_dir = os.path.join(out, "grooves")
    os.makedirs(grooves_dir, exist_ok=True)
    work, lines = [], []
    for g in all_grooves():
        if only not in g.name:
            continue
        mid = os.path.join(grooves_dir, g.name + ".mid")
        truth = os.path.join(grooves_dir, g.name + ".truth.txt")
        if not (os.path.exists(mid) and os.path.exists(truth)):
            write_midi(g, mid + ".part")
            os.replace(mid + ".part", mid)
            write_truth(g, truth)
        for source in list(FONTS) + list(KITS):
            if source in FONTS and not os.path.exists(FONTS[source]):
                continue
            wav = os.path.join(out, f"{g.name}.{source}.wav")
            work.append((mid, g.name, source, wav))
            lines.append(f"{wav} {truth} {source} {g.name}")
    with Pool(jobs) as pool:
        pool.map(render, work, chunksize=4)
    with open(os.path.join(out, "corpus.txt.part"), "w") as f:
        f.write("\n".join(lines) + "\n")
    os.replace(os.path.join(out, "corpus.txt.part"), os.path.join(out, "corpus.txt"))


if __name__ == "__main__":
    main()
