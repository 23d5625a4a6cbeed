#!/usr/bin/python3
"""Renders the recorded-kit corpus of the analysis benchmark (bench-side, not shipped).

Grooves: the General MIDI grooves the benchmark wrote into GROOVES (one .mid each) plus the
humanized chart grooves below, each written as a MIDI file too; the truth of every rendering is
read back from its MIDI file. Kits: five Hydrogen drumkits rendered by the small sampler below
(velocity layer, layer and instrument gain, pan, hi-hat choke) and the avldrums Red Zeppelin
soundfont through FluidSynth; the tuning soundfonts of the benchmark play the chart grooves too,
for fitting only. Each groove and kit gives five files: dry and with a room (sox
reverb), each at -1 and -20 dBFS peak, and the dry -1 dBFS mix after an MP3 round trip.

  kit_corpus.py GROOVES OUT [--jobs N]
  kit_corpus.py --fixtures DIR     the onset-core tests' two short renders (see FIXTURE_KITS)

OUT gets NAME.wav (16-bit stereo, 44100 Hz) with `aubioonset -O specflux`'s onsets beside it
(NAME.aubio-onsets.txt), NAME.truth.txt per groove and kit (bpm, then "ms key velocity" lines)
and corpus.txt ("wav truth kit groove variant role" lines, role "scored" or "fit"). Files already
there are kept.
"""
import glob, math, os, random, subprocess, sys, wave
import xml.etree.ElementTree as ET
from multiprocessing import Pool

import mido
import numpy as np

RATE = 44100
HYDROGEN = "/usr/share/hydrogen/data/drumkits"
RED_ZEPPELIN = "/usr/share/sounds/sf2/Red_Zeppelin_4_LV2.sf2"

# GM keys.
KD, SD, HH, PH, OH, CY, CY2, RD, RB = 36, 38, 42, 44, 46, 49, 57, 51, 53
T1, T2, T3, T4, T5, T6 = 50, 48, 47, 45, 43, 41
HATS = (HH, PH, OH)

# The instrument (by its drumkit.xml name) that plays each GM key; a kit without the piece (no
# cymbals in VariBreaks) leaves the key out of both the rendering and the truth. rumpf's "cymbal 1"
# and "ride bell" are drum samples (nothing above 5 kHz, the first a 38 Hz thump): it has no ride.
KITS = {
    "ForzeeStereo": {
        KD: 'Kick (Tama Superstar 22")', SD: "Snare (Pearl Free Floating Maple 14x3.5)",
        HH: 'Hi-Hat Closed (Paiste Alpha Metal edge 14")', PH: 'Hi-Hat Pedal (Paiste Alpha Metal edge 14")',
        OH: 'Hi-Hat Open (Paiste Alpha Metal edge 14")', RD: 'Ride Bow (Custom, Zagrebin 22")',
        RB: 'Ride Bell (Custom, Zagrebin 22")', CY: 'Crash (Paiste Rude Thin 18")',
        CY2: 'Crash/Ride (Paiste Rude Crash/Ride 18")',
        T1: 'Tom High (Tama Superstar 12")', T2: 'Tom High (Tama Superstar 12")',
        T3: 'Tom Mid (Tama Superstar 13")', T4: 'Tom Mid (Tama Superstar 13")',
        T5: 'Tom Low (Tama Superstar 16")', T6: 'Tom Low (Tama Superstar 16")',
    },
    "rumpf_kit_z01_h2": {
        KD: "c3 - bass drum 1", SD: "d3 - snare 1", HH: "f#3 - hi-hat closed", PH: "g#3 - hi-hat pedal",
        OH: "a#3 - hi-hat open", CY: "c#4 - crash", CY2: "c#4 - crash",
        T1: "d4 - high tom", T2: "d4 - high tom", T3: "c4 - middle tom", T4: "c4 - middle tom",
        T5: "b3 - low tom", T6: "b3 - low tom",
    },
    "Millo_MultiLayered2": {
        KD: "Kick", SD: "Snare Rock", HH: "Closed HH", PH: "Pedal HH", OH: "Open HH", RD: "Ride Rock",
        RB: "Ride Rock", CY: "Crash", CY2: "Crash Jazz", T1: "Tom Hi", T2: "Tom Hi", T3: "Tom Mid",
        T4: "Tom Mid", T5: "Tom Low", T6: "Tom Low",
    },
    "Audiophob": {
        KD: "Kick", SD: "Snare Rock", HH: "Closed HH", PH: "Pedal HH", OH: "Open HH", RD: "Ride Jazz",
        RB: "Ride Jazz", CY: "Crash", CY2: "Crash", T1: "Tom Hi", T2: "Tom Hi", T3: "Tom Mid", T4: "Tom Mid",
        T5: "Tom Low", T6: "Tom Low",
    },
    "VariBreaks": {
        KD: "VariBreaks Kick 1", SD: "VariBreaks Snare 1", HH: "VariBreaks Hat 1 Cl", PH: "VariBreaks Hat 1 Pd",
        OH: "VariBreaks Hat 1 Op", T1: "VariBreaks Tom Hi", T2: "VariBreaks Tom Hi", T3: "VariBreaks Tom Mid",
        T4: "VariBreaks Tom Mid", T5: "VariBreaks Tom Low", T6: "VariBreaks Tom Low",
    },
}
SOUNDFONT_KITS = {"Red_Zeppelin_4": RED_ZEPPELIN}
# The soundfont table's tuning fonts also play the chart grooves, for fitting only (never scored
# here, so never left out); their GM drum bank is on channel 10.
TRAINING_FONTS = {"FluidR3_GM": "/usr/share/sounds/sf2/FluidR3_GM.sf2", "TimGM6mb": "/usr/share/sounds/sf2/TimGM6mb.sf2"}
VARIANTS = ("dry1", "dry20", "room1", "room20", "mp3")


# ---- humanized chart grooves -------------------------------------------------------------------

class Groove:
    def __init__(self, name, bpm, bars, per_beat=4, humanize=True):
        self.name, self.bpm, self.bars, self.per_beat = name, bpm, bars, per_beat
        self.rng = random.Random(name)
        self.humanize = humanize
        self.step_offsets = {}
        self.hits = []  # (ms, key, velocity)

    def at(self, bar, step, key, velocity):
        """A drummer's timing wanders by up to 15 ms from the grid, the limbs of one stroke together
        within a few ms; velocities by up to 15."""
        beat_ms = 60000.0 / self.bpm
        ms = 500.0 + (bar * 4 + step / self.per_beat) * beat_ms
        if self.humanize:
            ms += self.step_offsets.setdefault((bar, step), self.rng.uniform(-12, 12)) + self.rng.uniform(-3, 3)
            velocity += self.rng.randint(-15, 15)
        self.hits.append((ms, key, int(min(max(velocity, 1), 127))))

    def length_ms(self):
        return 500.0 + self.bars * 4 * 60000.0 / self.bpm + 1500.0


def hats_sixteenths(name, bpm, bars=6):
    g = Groove(name, bpm, bars)
    for bar in range(bars):
        for s in range(16):
            if s == 0 and bar % 4 == 0:
                g.at(bar, s, CY, 112)
            else:
                g.at(bar, s, HH, 96 if s % 4 == 0 else (80 if s % 2 == 0 else 62))
        for s in (0, 7, 8, 10):
            g.at(bar, s, KD, 104)
        for s in (4, 12):
            g.at(bar, s, SD, 110)
    return g


def hats_eighths(name, bpm, bars=8):
    g = Groove(name, bpm, bars, per_beat=2)
    for bar in range(bars):
        for e in range(8):
            g.at(bar, e, HH, 100 if e % 2 == 0 else 78)
        for e in (0, 3, 4) if bar % 2 else (0, 4, 5):
            g.at(bar, e, KD, 106)
        for e in (2, 6):
            g.at(bar, e, SD, 112)
    return g


def ride_groove(name, bpm, bars=8):
    g = Groove(name, bpm, bars, per_beat=2)
    for bar in range(bars):
        for e in range(8):
            if e == 0 and bar % 4 == 0:
                g.at(bar, e, CY, 114)
            elif e == 4 and bar % 2 == 1:
                g.at(bar, e, RB, 100)
            else:
                g.at(bar, e, RD, 96 if e % 2 == 0 else 74)
        for e in (0, 2, 5):
            g.at(bar, e, KD, 104)
        for e in (2, 6):
            g.at(bar, e, SD, 108)
        for e in (1, 3, 5, 7):
            g.at(bar, e, PH, 70)
    return g


def ghost_funk(name, bpm, bars=6):
    g = Groove(name, bpm, bars)
    for bar in range(bars):
        for s in range(16):
            if s in (6, 14) and bar % 2 == 1:
                g.at(bar, s, OH, 92)
            elif s != 15 or bar % 2 == 0:
                g.at(bar, s, HH, 90 if s % 4 == 0 else (72 if s % 2 == 0 else 54))
        for s in (0, 3, 10, 11) if bar % 2 else (0, 6, 10):
            g.at(bar, s, KD, 100)
        for s in (4, 12):
            g.at(bar, s, SD, 116)
        for s in (2, 7, 9, 13, 15):
            g.at(bar, s, SD, 34)
    return g


def open_barks(name, bpm, bars=8):
    g = Groove(name, bpm, bars, per_beat=2)
    for bar in range(bars):
        for e in range(8):
            g.at(bar, e, OH if e in (3, 7) else HH, 98 if e in (3, 7) else (92 if e % 2 == 0 else 70))
        for e in (0, 4, 5):
            g.at(bar, e, KD, 104)
        for e in (2, 6):
            g.at(bar, e, SD, 112)
    return g


def crash_downbeats(name, bpm, bars=8):
    g = Groove(name, bpm, bars, per_beat=2)
    for bar in range(bars):
        g.at(bar, 0, CY2 if bar % 2 else CY, 116)
        for e in range(1, 8):
            g.at(bar, e, HH, 90 if e % 2 == 0 else 68)
        for e in (0, 3, 4):
            g.at(bar, e, KD, 108)
        for e in (2, 6):
            g.at(bar, e, SD, 112)
        if bar % 4 == 3:
            g.at(bar, 7, CY, 110)
            g.at(bar, 7, KD, 104)
    return g


def tom_fill_groove(name, bpm, bars=8):
    g = Groove(name, bpm, bars)
    runs = ((T1, T1, T2, T2, T3, T3, T4, T4, T5, T5, T6, T6, T6, T6, KD, SD),
            (SD, SD, T1, T1, SD, SD, T3, T3, SD, SD, T5, T5, T6, T6, T6, T6))
    for bar in range(bars):
        if bar % 4 == 3:
            for s, key in enumerate(runs[(bar // 4) % 2]):
                g.at(bar, s, key, 112 if s % 4 == 0 else 94)
            continue
        for s in range(0, 16, 2):
            if s == 0 and bar % 4 == 0:
                g.at(bar, s, CY, 114)
                g.at(bar, s, KD, 108)
            else:
                g.at(bar, s, HH, 92 if s % 4 == 0 else 72)
        for s in (0, 6, 10) if bar % 4 else (6, 10):
            g.at(bar, s, KD, 104)
        for s in (4, 12):
            g.at(bar, s, SD, 112)
    return g


def double_bass_ride(name, bpm, bars=6):
    g = Groove(name, bpm, bars)
    for bar in range(bars):
        for s in range(0, 16, 2):
            g.at(bar, s, CY if s == 0 and bar % 2 == 0 else RD, 100 if s % 4 == 0 else 84)
        for s in range(16):
            g.at(bar, s, KD, 96)
        for s in (4, 12):
            g.at(bar, s, SD, 114)
    return g


def ballad_ride(name, bpm, bars=5):
    g = Groove(name, bpm, bars, per_beat=2)
    for bar in range(bars):
        for e in range(8):
            if e == 0 and bar == 0:
                g.at(bar, e, CY2, 104)
            else:
                g.at(bar, e, RD, 82 if e % 2 == 0 else 62)
        for e in (0, 3, 5):
            g.at(bar, e, KD, 94)
        for e in (2, 6):
            g.at(bar, e, SD, 104)
        g.at(bar, 7, SD, 36)
    return g


def kit_check(name, bpm):
    """Every piece struck alone in turn, soft to hard, as a sound check goes."""
    g = Groove(name, bpm, 12, per_beat=1)
    pieces = (KD, SD, HH, OH, PH, RD, CY, T1, T3, T4, T6, CY2)
    step = 0
    for velocity in (50, 80, 110):
        for key in pieces:
            g.at(step // 4, step % 4, key, velocity)
            step += 1
    return g


def tom_grooves(name, bpm, bars=6):
    """Floor-tom beats and tom runs over a kick: the toms carry the groove."""
    g = Groove(name, bpm, bars)
    for bar in range(bars):
        for s in range(16):
            if bar % 2 == 0:
                key = T6 if s % 4 != 2 else T4
                g.at(bar, s, key, 100 if s % 4 == 0 else 80)
            elif s % 2 == 0:
                g.at(bar, s, (T1, T2, T3, T4, T5, T6, T6, T5)[s // 2], 96)
        for s in (0, 8, 11):
            g.at(bar, s, KD, 104)
        g.at(bar, 4, SD, 108)
        g.at(bar, 12, SD, 108)
    return g


def ring_stops(name, bpm, bars=8):
    """Stops under a ringing metal: a crash, ride or open hat left to ring while toms, the kick and
    the snare are struck alone under it, as breaks and endings go."""
    g = Groove(name, bpm, bars, per_beat=2)
    rings = (CY, RD, CY2, OH)
    under = (T4, KD, T6, SD, T1, T3, KD, T5, T2, SD, T4, T6, KD)
    i = 0
    for bar in range(bars):
        g.at(bar, 0, rings[bar % 4], 112)
        if bar % 2 == 0:
            g.at(bar, 0, KD, 104)
        for e in (2, 5, 6) if bar % 2 else (3, 4, 6):
            g.at(bar, e, under[i % len(under)], 104 - 10 * (i % 3))
            i += 1
    return g


def chart_grooves():
    return [
        hats_sixteenths("h_sixteenths_92", 92), hats_sixteenths("h_sixteenths_116", 116),
        hats_eighths("h_eighths_124", 124), hats_eighths("h_eighths_176", 176),
        ride_groove("h_ride_140", 140), ride_groove("h_ride_84", 84),
        ghost_funk("h_ghost_funk_94", 94), ghost_funk("h_ghost_funk_104", 104),
        open_barks("h_open_barks_110", 110), crash_downbeats("h_crashes_128", 128),
        crash_downbeats("h_crashes_72", 72), tom_fill_groove("h_tom_fills_84", 84),
        tom_fill_groove("h_tom_fills_150", 150), double_bass_ride("h_double_bass_168", 168),
        ballad_ride("h_ballad_70", 70), kit_check("h_kit_check_100", 100), tom_grooves("h_tom_groove_96", 96),
        tom_grooves("h_tom_groove_132", 132), ring_stops("h_ring_stops_90", 90), ring_stops("h_ring_stops_132", 132),
    ]


def write_midi(g, path):
    """Each note is held a beat (cymbals two) or until its key plays again."""
    f = mido.MidiFile(type=0, ticks_per_beat=480)
    t = mido.MidiTrack()
    f.tracks.append(t)
    t.append(mido.MetaMessage("set_tempo", tempo=round(60e6 / g.bpm)))
    tick = lambda ms: max(int(round(ms * 480 * g.bpm / 60000.0)), 0)
    by_key = {}
    for ms, key, _ in g.hits:
        by_key.setdefault(key, []).append(tick(ms))
    for key in by_key:
        by_key[key].sort()
    events = []
    for ms, key, vel in g.hits:
        on = tick(ms)
        later = [x for x in by_key[key] if x > on]
        off = on + (960 if key in (CY, CY2, RD, RB) else 480)
        if later:
            off = min(off, later[0] - 1)
        events.append((on, 1, mido.Message("note_on", channel=9, note=key, velocity=vel)))
        events.append((max(off, on + 1), 0, mido.Message("note_off", channel=9, note=key, velocity=0)))
    now = 0
    for at, _, m in sorted(events, key=lambda e: (e[0], e[1])):
        t.append(m.copy(time=at - now))
        now = at
    t.append(mido.MetaMessage("end_of_track", time=max(tick(g.length_ms()) - now, 0)))
    f.save(path)


def read_midi(path):
    """(bpm, length ms, [(ms, key, velocity, off ms)]) of a drum MIDI file."""
    f = mido.MidiFile(path)
    bpm, now, notes, open_notes = 120.0, 0.0, [], {}
    for m in f:  # iterating a file yields seconds between messages
        now += m.time * 1000.0
        if m.type == "set_tempo" and bpm == 120.0:
            bpm = 60e6 / m.tempo
        elif m.type == "note_on" and m.velocity > 0:
            notes.append([now, m.note, m.velocity, None])
            open_notes[m.note] = notes[-1]
        elif m.type in ("note_off", "note_on") and m.note in open_notes:
            open_notes.pop(m.note)[3] = now
    for n in notes:
        if n[3] is None:
            n[3] = now
    return bpm, now, [tuple(n) for n in notes]


# ---- the sampler ---------------------------------------------------------------------------------

def decode(path):
    """Any sample file as float stereo at 44100 Hz."""
    out = subprocess.run(["sox", path, "-t", "f32", "-r", str(RATE), "-c", "2", "-"], capture_output=True, check=True)
    return np.frombuffer(out.stdout, dtype=np.float32).reshape(-1, 2).astype(np.float64)


class HydrogenKit:
    def __init__(self, name):
        self.folder = os.path.join(HYDROGEN, name)
        root = ET.parse(os.path.join(self.folder, "drumkit.xml")).getroot()
        ns = root.tag.split("}")[0] + "}" if root.tag.startswith("{") else ""
        self.instruments = {}
        for ins in root.iter(ns + "instrument"):
            num = lambda tag, default: float(ins.findtext(ns + tag) or default)
            layers = [(float(l.findtext(ns + "min") or 0), float(l.findtext(ns + "max") or 1),
                       float(l.findtext(ns + "gain") or 1), l.findtext(ns + "filename"))
                      for l in ins.iter(ns + "layer")]
            if not layers and ins.findtext(ns + "filename"):
                layers = [(0.0, 1.0, 1.0, ins.findtext(ns + "filename"))]
            if ins.findtext(ns + "pan") is not None:  # -1..1 in newer files
                pan = float(ins.findtext(ns + "pan"))
                pan_l, pan_r = min(1.0, 1.0 - pan), min(1.0, 1.0 + pan)
            else:
                pan_l, pan_r = num("pan_L", 1), num("pan_R", 1)
            self.instruments[ins.findtext(ns + "name")] = dict(
                gain=num("gain", 1) * num("volume", 1), pan=(pan_l, pan_r), layers=layers)
        self.cache = {}

    def sample(self, filename):
        if filename not in self.cache:
            self.cache[filename] = decode(os.path.join(self.folder, filename))
        return self.cache[filename]

    def render(self, notes, length_ms, mapping):
        out = np.zeros((int(length_ms * RATE / 1000) + RATE, 2))
        hat_until = None  # (end index array view) of the ringing hat, for the choke
        for ms, key, vel, _ in sorted(notes):
            ins = self.instruments[mapping[key]]
            v = vel / 127.0
            layer = next((l for l in ins["layers"] if l[0] <= v <= l[1]), ins["layers"][-1])
            x = self.sample(layer[3])
            start = int(round(ms * RATE / 1000))
            if key in HATS and hat_until is not None and hat_until[0] < start < hat_until[1]:
                # A hat that closes stops the one ringing (15 ms fade).
                a, b = start, min(hat_until[1], start + 660)
                out[a:b] -= hat_until[2][a - hat_until[0]:b - hat_until[0]] * np.linspace(0, 1, b - a)[:, None]
                out[b:hat_until[1]] -= hat_until[2][b - hat_until[0]:hat_until[1] - hat_until[0]]
            end = min(start + len(x), len(out))
            scaled = x[:end - start] * (ins["gain"] * layer[2] * v) * np.array(ins["pan"])
            out[start:end] += scaled
            if key in HATS:
                hat_until = (start, end, scaled)
        return out


def fluid(events, length_ms, font, scratch, setup=(), dynamic_loading=False):
    """FluidSynth over (ms, order, message) events, `setup` messages first; with dynamic_loading,
    presets load when chosen (the MuseScore font's samples are compressed: loading all is slow)."""
    f = mido.MidiFile(type=0, ticks_per_beat=480)
    t = mido.MidiTrack()
    f.tracks.append(t)
    t.append(mido.MetaMessage("set_tempo", tempo=500000))
    for m in setup:
        t.append(m.copy(time=0))
    now = 0
    for at, _, m in sorted(events, key=lambda e: (e[0], e[1])):
        tk = int(round(at * 0.96))  # 480 ticks per 500 ms
        t.append(m.copy(time=max(tk - now, 0)))
        now = max(tk, now)
    t.append(mido.MetaMessage("end_of_track", time=max(int(length_ms * 0.96) - now, 0)))
    mid, raw = scratch + ".mid", scratch + ".raw"
    f.save(mid)
    loading = ["-o", "synth.dynamic-sample-loading=1"] if dynamic_loading else []
    subprocess.run(["fluidsynth", "-ni", "-q", "-R", "0", "-C", "0", *loading, "-g", "0.8", "-r", str(RATE), "-O",
                    "float", "-T", "raw", "-F", raw, font, mid], capture_output=True, check=True)
    x = np.fromfile(raw, dtype=np.float32).reshape(-1, 2).astype(np.float64)
    os.remove(mid)
    os.remove(raw)
    return x


def render_soundfont(notes, length_ms, font, scratch, channel=0):
    """FluidSynth; the avldrums fonts are bank-0 presets keyed like GM drums, so they play on a
    melodic channel."""
    events = []
    for ms, key, vel, off in notes:
        key = KD if key == 35 else key
        events.append((ms, 1, mido.Message("note_on", channel=channel, note=key, velocity=vel)))
        events.append((off, 0, mido.Message("note_off", channel=channel, note=key, velocity=0)))
    return fluid(events, length_ms, font, scratch)


def sox_float(x, *effect):
    out = subprocess.run(["sox", "-t", "f32", "-r", str(RATE), "-c", "2", "-", "-t", "f32", "-"] + list(effect),
                         input=x.astype(np.float32).tobytes(), capture_output=True, check=True)
    return np.frombuffer(out.stdout, dtype=np.float32).reshape(-1, 2).astype(np.float64)


def write_wav(path, x, peak_dbfs):
    peak = np.abs(x).max()
    y = x * (10 ** (peak_dbfs / 20.0) / peak if peak > 0 else 1.0)
    data = np.clip(np.round(y * 32767), -32768, 32767).astype("<i2")
    part = path + ".part"
    with wave.open(part, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(data.tobytes())
    os.replace(part, path)


def mp3_round_trip(src, dst):
    mp3 = dst + ".mp3"
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", src, "-c:a", "libmp3lame", "-b:a", "128k", mp3], check=True)
    part = dst + ".part.wav"
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", mp3, "-ar", str(RATE), "-c:a", "pcm_s16le", part], check=True)
    os.remove(mp3)
    os.replace(part, dst)


def render_kit(job):
    kit, grooves, out = job
    if kit in TRAINING_FONTS:
        grooves = [g for g in grooves if os.path.basename(g).startswith("h_")]
    mapping = KITS.get(kit)
    sampler = HydrogenKit(kit) if mapping else None
    mapping = mapping or {k: k for k in range(35, 82)}
    lines = []
    for mid in grooves:
        groove = os.path.basename(mid)[:-4]
        stem = os.path.join(out, f"{groove}.{kit}")
        bpm, length_ms, notes = read_midi(mid)
        notes = [n for n in notes if n[1] in mapping]
        truth = stem + ".truth.txt"
        names = {v: f"{stem}.{v}.wav" for v in VARIANTS}
        if not all(os.path.exists(p) for p in list(names.values()) + [truth]):
            if sampler:
                dry = sampler.render(notes, length_ms, mapping)
            elif kit in TRAINING_FONTS:
                dry = render_soundfont(notes, length_ms, TRAINING_FONTS[kit], stem, channel=9)
            else:
                dry = render_soundfont(notes, length_ms, SOUNDFONT_KITS[kit], stem)
            room = sox_float(dry, "reverb", "50", "50", "70")
            write_wav(names["dry1"], dry, -1)
            write_wav(names["dry20"], dry, -20)
            write_wav(names["room1"], room, -1)
            write_wav(names["room20"], room, -20)
            mp3_round_trip(names["dry1"], names["mp3"])
            with open(truth + ".part", "w") as f:
                f.write(f"{bpm:.6f}\n")
                for ms, key, vel, _ in sorted(notes):
                    f.write(f"{ms:.3f} {key} {vel}\n")
            os.replace(truth + ".part", truth)
        for v in VARIANTS:
            # The anchor's onsets, where the benchmark looks for them.
            onsets = names[v][:-4] + ".aubio-onsets.txt"
            if not os.path.exists(onsets):
                found = subprocess.run(["aubioonset", "-O", "specflux", "-i", names[v]], capture_output=True, check=True)
                with open(onsets + ".part", "wb") as f:
                    f.write(found.stdout)
                os.replace(onsets + ".part", onsets)
            lines.append(f"{names[v]} {truth} {kit} {groove} {v} {'fit' if kit in TRAINING_FONTS else 'scored'}")
    return lines


# The onset-core tests' renders: one bar at 100 BPM with a crash on a kick, hats over kicks and
# snares and a ghost snare, through two kits, dry, as small mono FLAC files.
FIXTURE_KITS = ("ForzeeStereo", "Millo_MultiLayered2")


def fixture_groove():
    g = Groove("kit_hits", 100, 1, humanize=False)
    g.hits = []
    at = lambda s, key, vel: g.hits.append((300.0 + s * 150.0, key, vel))
    at(0, CY, 112)
    at(0, KD, 108)
    for s in (2, 4, 6, 8, 10, 12, 14):
        at(s, HH, 92 if s % 4 == 0 else 76)
    for s in (4, 12):
        at(s, SD, 110)
    at(7, SD, 34)
    for s in (8, 14):
        at(s, KD, 104)
    return g


# The second fixture's snare rimshot: ForzeeStereo has one; Millo_MultiLayered2's loudest snare stands in.
RIMSHOT = {"ForzeeStereo": "Snare Rimshot (Pearl Free Floating Maple 14x3.5)", "Millo_MultiLayered2": "Snare Rock"}
SD_RIM = 40


def fill_fixture_groove():
    """Soft closed hats under a loud kick and snare, a closed hat struck with a rimshot, then a tom
    fill down from the high tom to the low one into a crash with a kick."""
    g = Groove("kit_fill", 100, 1, humanize=False)
    g.hits = []
    at = lambda s, key, vel: g.hits.append((300.0 + s * 150.0, key, vel))
    for s in (0, 2, 4, 6, 8, 10):
        at(s, HH, 28 if s % 4 else 36)
    for s in (0, 6):
        at(s, KD, 120)
    at(4, SD, 122)
    at(12, SD_RIM, 124)
    at(12, HH, 96)
    for s, key in ((16, T1), (17, T1), (18, T3), (19, T3), (20, T5), (21, T5)):
        at(s, key, 104)
    at(24, CY, 116)
    at(24, KD, 112)
    return g


def write_fixtures(folder):
    for g, length_ms in ((fixture_groove(), 300.0 + 16 * 150.0 + 800.0),
                         (fill_fixture_groove(), 300.0 + 24 * 150.0 + 1500.0)):
        notes = [(ms, key, vel, ms + 600.0) for ms, key, vel in sorted(g.hits)]
        for kit in FIXTURE_KITS:
            names = {**KITS[kit], SD_RIM: RIMSHOT[kit]}
            dry = HydrogenKit(kit).render(notes, length_ms, names)[: int(length_ms * RATE / 1000)]
            wav = os.path.join(folder, f"{g.name}.{kit}.wav")
            write_wav(wav, dry, -1)
            subprocess.run(["sox", wav, "-c", "1", "-b", "16", os.path.join(folder, f"{g.name}.{kit}.flac")], check=True)
            os.remove(wav)
        with open(os.path.join(folder, f"{g.name}.truth.txt"), "w") as f:
            f.write("# ms key velocity, made by bench/analysis/kit_corpus.py --fixtures\n")
            for ms, key, vel, _ in notes:
                f.write(f"{ms:.0f} {key} {vel}\n")


def main():
    if sys.argv[1] == "--fixtures":
        write_fixtures(sys.argv[2])
        return
    grooves_dir, out = sys.argv[1], sys.argv[2]
    jobs = int(sys.argv[sys.argv.index("--jobs") + 1]) if "--jobs" in sys.argv else 3
    os.makedirs(out, exist_ok=True)
    for g in chart_grooves():
        path = os.path.join(grooves_dir, g.name + ".mid")
        if not os.path.exists(path):
            write_midi(g, path + ".part")
            os.replace(path + ".part", path)
    grooves = sorted(glob.glob(os.path.join(grooves_dir, "*.mid")))
    kits = list(KITS) + list(SOUNDFONT_KITS) + list(TRAINING_FONTS)
    with Pool(min(jobs, len(kits))) as pool:
        lines = sum(pool.map(render_kit, [(k, grooves, out) for k in kits]), [])
    with open(os.path.join(out, "corpus.txt.part"), "w") as f:
        f.write("\n".join(lines) + "\n")
    os.replace(os.path.join(out, "corpus.txt.part"), os.path.join(out, "corpus.txt"))
    print(f"kit corpus: {len(grooves)} grooves x {len(kits)} kits x {len(VARIANTS)} variants in {out}")


if __name__ == "__main__":
    main()
