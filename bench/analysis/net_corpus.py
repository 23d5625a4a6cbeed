#!/usr/bin/python3
"""Renders the hit net's corpus (bench-side, not shipped): every allowed kit, many grooves, heavy
augmentation, drum stems and full mixes.

Kits: the five Hydrogen drumkits and the Red Zeppelin soundfont of kit_corpus.py, and every drum
kit (bank 128) of the General MIDI soundfonts Debian packages (FluidR3 GM, TimGM6mb, MuseScore
General Lite, the Csound GM bank), each kit in one of four groups (FONT_GROUP, RECORDED_GROUP) for the group-out
measurement. Grooves: the benchmark's (GROOVES/*.mid and kit_corpus.py's chart grooves) and
generated ones (generated_groove). Every piece of a rendering is rendered on its own, pitched,
choked and levelled, then the mix gets an EQ tilt, a room, compression, a level and an MP3 round
trip, each drawn per file from a seed made of the file's name; about a quarter of the files get bass,
keys and guitar from a soundfont under the drums (the full-mix road).

  net_corpus.py GROOVES OUT [--jobs N] [--scale S] [--files N] [--minutes M]

OUT gets NAME.wav (16-bit stereo, 44100 Hz), NAME.aubio-onsets.txt, NAME.truth.txt and corpus.txt
("wav truth kit groove variant role group" lines; variant "stem" or "mix"). Files already there
are kept. --scale multiplies the number of generated grooves per kit; --minutes stops rendering
new files after M minutes and --files renders the first N files only (the kits take turns, so each
has its share of what was made).
"""
import glob, os, random, struct, subprocess, sys, time, zlib
from multiprocessing import Pool

import mido
import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kit_corpus as kc  # noqa: E402

RATE = kc.RATE
KD, SD, HH, PH, OH, CY, CY2, RD, RB = 36, 38, 42, 44, 46, 49, 57, 51, 53
KD2, STICK, SD2, CHINA, SPLASH, RD2 = 35, 37, 40, 52, 55, 59
T1, T2, T3, T4, T5, T6 = 50, 48, 47, 45, 43, 41
TOMS_DOWN = (T1, T2, T3, T4, T5, T6)

# The pieces rendered apart (each pitched, choked and levelled on its own); the hats stay one
# piece so that a closing hat still chokes an open one.
PIECES = {
    "kick": (KD2, KD), "snare": (STICK, SD, SD2), "hat": (HH, PH, OH), "ride": (RD, RB, RD2),
    "crash": (CY, CHINA, SPLASH, CY2), "tom": TOMS_DOWN,
}
PIECE_OF = {k: p for p, keys in PIECES.items() for k in keys}

# The Hydrogen kits' instruments for the keys kit_corpus.KITS leaves out.
EXTRA_KEYS = {
    "ForzeeStereo": {KD2: 'Kick (Tama Superstar 22")', STICK: "Rim Click (Pearl Free Floating Maple 14x3.5)",
                     SD2: "Snare Rimshot (Pearl Free Floating Maple 14x3.5)", CHINA: 'Crash (Paiste Rude Thin 18")',
                     SPLASH: 'Crash (Paiste Rude Thin 18")', RD2: 'Ride Bow (Custom, Zagrebin 22")'},
    "rumpf_kit_z01_h2": {KD2: "c3 - bass drum 1", STICK: "c#3 - stick", SD2: "e3 - snare 2",
                         CHINA: "c#4 - crash", SPLASH: "c#4 - crash"},
    "Millo_MultiLayered2": {KD2: "Kick", STICK: "Stick", SD2: "Snare Rock", CHINA: "Crash Jazz", SPLASH: "Crash",
                            RD2: "Ride Jazz"},
    "Audiophob": {KD2: "Kick", STICK: "Stick", SD2: "Snare Rock", CHINA: "Crash", SPLASH: "Crash", RD2: "Ride Jazz"},
    "VariBreaks": {KD2: "VariBreaks Kick 1", SD2: "VariBreaks Snare 2"},
}

SF2 = "/usr/share/sounds/sf2/"
FONTS = {
    "FluidR3": SF2 + "FluidR3_GM.sf2", "TimGM6mb": SF2 + "TimGM6mb.sf2",
    "MuseScore": "/usr/share/sounds/sf3/MuseScore_General_Lite.sf3", "Csound": SF2 + "sf_GMbank.sf2",
    "FluidR3_GS": SF2 + "FluidR3_GS.sf2",
}
# fluid-soundfont-gs adds no drum kit but its SFX set; the SFX sets, the metronome and the marching
# sets keep no General MIDI drum map, so their truth would lie.
NOT_KITS = ("SFX", "Metronome", "Marching")
# Groups: each mixes Hydrogen kits and one soundfont's kits (a soundfont's kits share samples, so
# they are left out together). MuseScore General descends from FluidR3: their kits may share some
# samples across groups 3 and 4.
FONT_GROUP = {"TimGM6mb": 1, "Csound": 2, "FluidR3": 3, "FluidR3_GS": 3, "MuseScore": 4}
RECORDED_GROUP = {"ForzeeStereo": 1, "VariBreaks": 1, "rumpf_kit_z01_h2": 2, "Red_Zeppelin_4": 2,
                  "Millo_MultiLayered2": 3, "Audiophob": 4}
MUSIC_FONTS = ("FluidR3", "TimGM6mb", "MuseScore", "Csound")

# Files per kit: the recorded kits play every benchmark groove and GENERATED_RECORDED generated
# ones, MIX_RECORDED of them again as full mixes; each soundfont kit plays BENCH_PER_FONT_KIT
# benchmark grooves and GENERATED_FONT generated ones, MIX_FONT of them again as full mixes.
# Of these each recorded kit renders RECORDED_FILES (drawn by its seed) and each soundfont kit
# FONT_FILES: about 600 files and 90k candidates, rendered in about 40 minutes on 6 busy cores.
GENERATED_RECORDED, MIX_RECORDED = 10, 10
BENCH_PER_FONT_KIT, GENERATED_FONT, MIX_FONT = 2, 3, 2
RECORDED_FILES, FONT_FILES = 20, 6


def drum_presets(path):
    """(program, name) of every bank-128 preset of a soundfont (its phdr chunk)."""
    with open(path, "rb") as f:
        data = f.read()
    at = data.find(b"phdr")
    size = struct.unpack("<I", data[at + 4:at + 8])[0]
    out = []
    for k in range(size // 38 - 1):
        rec = data[at + 8 + 38 * k:at + 8 + 38 * (k + 1)]
        name = rec[:20].split(b"\0")[0].decode("latin1").strip()
        program, bank = struct.unpack("<HH", rec[20:24])
        if bank == 128 and not any(n in name for n in NOT_KITS):
            out.append((program, name))
    return sorted(out)


def all_kits():
    """kit name -> (kind, source, group): kind "hydrogen", "avl" or "gm"."""
    kits = {k: ("hydrogen", k, RECORDED_GROUP[k]) for k in kc.KITS}
    kits["Red_Zeppelin_4"] = ("avl", kc.RED_ZEPPELIN, RECORDED_GROUP["Red_Zeppelin_4"])
    for font, path in FONTS.items():
        if not os.path.exists(path):
            continue
        for program, name in drum_presets(path):
            kits[f"{font}-{name.replace(' ', '_').replace('/', '_')}"] = ("gm", (path, program), FONT_GROUP[font])
    return kits


# ---- generated grooves ---------------------------------------------------------------------------

def generated_groove(name):
    """A random groove over what transcription finds hard: soft hats and quiet kicks under a loud
    backbeat, ghost notes, flams, rimshots, hats under crash tails, open, closed and pedal hats,
    rides with their bell, crashes with kicks, descending tom fills; humanized timing and velocity."""
    rng = random.Random(zlib.crc32(name.encode()))
    bpm = rng.choice((rng.uniform(66, 100), rng.uniform(96, 140), rng.uniform(130, 186)))
    per_beat = rng.choice((4, 4, 4, 3, 2))
    bars = rng.randint(4, 7)
    g = kc.Groove(name, bpm, bars, per_beat=per_beat)
    g.rng = random.Random(rng.random())
    steps = 4 * per_beat
    keeper = rng.choice(("hat8", "hat16", "hat8", "ride", "ride_bell", "open", "pedal", "mixed_hats", "crash_ride"))
    soft = rng.random() < 0.4  # timekeeping at velocity 15-50 under a loud backbeat
    loud = lambda: rng.randint(100, 127)
    keep_vel = lambda accent: rng.randint(15, 50) if soft else (rng.randint(80, 112) if accent else rng.randint(45, 85))
    kick_steps = sorted(set([0] + rng.sample(range(steps), rng.randint(1, max(2, steps // 3)))))
    backbeat = [per_beat, 3 * per_beat]
    ghost_steps = [s for s in range(steps) if s not in backbeat and s % max(per_beat // 2, 1)] if per_beat > 1 else []
    quiet_kick = rng.random() < 0.3
    fill_every = rng.choice((2, 4, 4, 0))
    for bar in range(bars):
        fill = fill_every and bar % fill_every == fill_every - 1
        crash_here = bar == 0 or (bar % 2 == 0 and rng.random() < 0.6) or keeper == "crash_ride"
        body = steps // 2 if fill else steps
        for s in range(body):
            accent = s % per_beat == 0
            if s == 0 and crash_here:
                g.at(bar, s, rng.choice((CY, CY, CY2, SPLASH, CHINA)), loud())
                g.at(bar, s, KD, loud())
                if rng.random() < 0.5:
                    continue
            if keeper in ("hat8", "mixed_hats") and s % max(per_beat // 2, 1) == 0:
                key = HH
                if keeper == "mixed_hats":
                    key = rng.choice((HH, HH, HH, OH, PH))
                elif s == steps - max(per_beat // 2, 1) and rng.random() < 0.4:
                    key = OH
                g.at(bar, s, key, keep_vel(accent))
            elif keeper == "hat16":
                g.at(bar, s, HH, keep_vel(accent))
            elif keeper in ("ride", "ride_bell", "crash_ride") and s % max(per_beat // 2, 1) == 0:
                key = RB if keeper == "ride_bell" and accent and rng.random() < 0.5 else rng.choice((RD, RD, RD, RD2))
                g.at(bar, s, key, keep_vel(accent))
            elif keeper == "open" and s % max(per_beat // 2, 1) == 0:
                g.at(bar, s, OH if s % per_beat else HH, keep_vel(accent))
            elif keeper == "pedal" and s % per_beat == 0:
                g.at(bar, s, PH, keep_vel(True))
            if keeper in ("ride", "ride_bell", "crash_ride", "open") and s in backbeat and rng.random() < 0.7:
                g.at(bar, s, PH, rng.randint(40, 90))
            if s in kick_steps:
                g.at(bar, s, KD, rng.randint(25, 60) if quiet_kick and s else loud())
            if s in backbeat:
                g.at(bar, s, rng.choice((SD, SD, SD, SD2)) if rng.random() < 0.8 else STICK, loud())
                if rng.random() < 0.12:  # a flam: the grace note 15-35 ms before
                    g.hits.append((g.hits[-1][0] - rng.uniform(15, 35), SD, rng.randint(30, 60)))
            elif s in ghost_steps and rng.random() < 0.3:
                g.at(bar, s, SD, rng.randint(15, 45))
        if fill:
            toms = [t for t in TOMS_DOWN if rng.random() < 0.8] or [T1, T6]
            length = steps - body
            for i in range(length):
                key = toms[min(i * len(toms) // length, len(toms) - 1)]
                if rng.random() < 0.15:
                    key = SD
                g.at(bar, body + i, key, rng.randint(80, 120))
                if i % per_beat == 0 and rng.random() < 0.5:
                    g.at(bar, body + i, KD, rng.randint(80, 115))
    # One stroke per piece: a crash's kick and a pattern's kick on the same step are one kick.
    g.hits.sort()
    kept = []
    for hit in g.hits:
        if not any(k[1] == hit[1] and hit[0] - k[0] < 15 for k in kept[-8:]):
            kept.append(hit)
    g.hits = kept
    return g


# ---- rendering -----------------------------------------------------------------------------------

_hydrogen = {}
SAMPLE_CACHE = None  # decoded samples, shared by the workers (decoding costs more than rendering)


def hydrogen_kit(name):
    if name not in _hydrogen:
        kit = kc.HydrogenKit(name)
        decode = kit.sample

        def sample(filename):
            if filename in kit.cache:
                return kit.cache[filename]
            path = os.path.join(SAMPLE_CACHE, name, filename.replace("/", "_") + ".npy")
            if os.path.exists(path):
                kit.cache[filename] = np.load(path)
            else:
                x = decode(filename)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                part = f"{path}.{os.getpid()}.npy"
                np.save(part, x)
                os.replace(part, path)
            return kit.cache[filename]

        kit.sample = sample
        _hydrogen[name] = kit
    return _hydrogen[name]


def resample(x, ratio):
    """x played `ratio` times faster (higher and shorter), as a sampler repitches."""
    if abs(ratio - 1.0) < 1e-6:
        return x
    n = max(int(len(x) / ratio), 1)
    at = np.arange(n) * ratio
    return np.stack([np.interp(at, np.arange(len(x)), x[:, ch]) for ch in range(2)], axis=1)


def render_hydrogen(kit, notes, length_ms, mapping, ratio):
    """kit_corpus's sampler with every sample repitched by `ratio`."""
    out = np.zeros((int(length_ms * RATE / 1000) + RATE, 2))
    ringing = None
    cache = {}
    for ms, key, vel, _ in sorted(notes):
        ins = kit.instruments[mapping[key]]
        v = vel / 127.0
        layer = next((l for l in ins["layers"] if l[0] <= v <= l[1]), ins["layers"][-1])
        if layer[3] not in cache:
            cache[layer[3]] = resample(kit.sample(layer[3]), ratio)
        x = cache[layer[3]]
        start = int(round(ms * RATE / 1000))
        if key in kc.HATS and ringing is not None and ringing[0] < start < ringing[1]:
            a, b = start, min(ringing[1], start + 660)
            out[a:b] -= ringing[2][a - ringing[0]:b - ringing[0]] * np.linspace(0, 1, b - a)[:, None]
            out[b:ringing[1]] -= ringing[2][b - ringing[0]:ringing[1] - ringing[0]]
        end = min(start + len(x), len(out))
        scaled = x[:end - start] * (ins["gain"] * layer[2] * v) * np.array(ins["pan"])
        out[start:end] += scaled
        if key in kc.HATS:
            ringing = (start, end, scaled)
    return out


# Loading a soundfont costs more than rendering: the pieces (each time-stretched by its repitch
# ratio) play one after another in a single FluidSynth run, SEGMENT_GAP_MS apart, the sound cut
# between them, and are cut apart again.
SEGMENT_GAP_MS = 1000.0


def render_font_pieces(parts, ratios, length_ms, kind, source, scratch):
    """piece -> its rendering through FluidSynth, repitched by ratios[piece]: rendered with time
    stretched by the ratio and read back that many times faster."""
    if kind == "avl":
        font, channel, setup = source, 0, ()
    else:
        font, channel = source[0], 9
        setup = (mido.Message("program_change", channel=9, program=source[1]),)
    events, spans, at = [], {}, 0.0
    for piece, notes in parts.items():
        r = ratios[piece]
        for ms, key, vel, off in notes:
            events.append((at + ms * r, 2, mido.Message("note_on", channel=channel, note=key, velocity=vel)))
            events.append((at + off * r, 1, mido.Message("note_off", channel=channel, note=key, velocity=0)))
        span = length_ms * r
        events.append((at + span, 0, mido.Message("control_change", channel=channel, control=120, value=0)))
        spans[piece] = (at, span)
        at += span + SEGMENT_GAP_MS
    x = kc.fluid(events, at, font, scratch, setup, dynamic_loading=True)
    out = {}
    for piece, (start, span) in spans.items():
        a = int(start * RATE / 1000)
        seg = x[a:a + int(span * RATE / 1000)]
        out[piece] = resample(seg, ratios[piece])
    return out


def choke(x, notes, hold_ms, tau_ms):
    """Each stroke of a piece dies `tau_ms` after `hold_ms` (a hand on the cymbal, a taped head)."""
    env = np.ones(len(x))
    starts = sorted(int(ms * RATE / 1000) for ms, *_ in notes) + [len(x)]
    hold, tau = int(hold_ms * RATE / 1000), tau_ms * RATE / 1000
    for a, b in zip(starts, starts[1:]):
        a = min(a, len(x))
        if a + hold < b:
            n = np.arange(b - a - hold)
            env[a + hold:b] = np.exp(-n / tau)
    return x * env[:, None]


def sox(x, *effect):
    return kc.sox_float(x, *effect)


def level_to(x, target_rms):
    rms = np.sqrt(np.mean(x ** 2)) if len(x) else 0.0
    return x * (target_rms / rms) if rms > 0 else x


# The full-mix road: a chord progression played by bass, keys and guitar on the groove's grid.
BASS_PROGRAMS, KEYS_PROGRAMS, GUITAR_PROGRAMS = (32, 33, 34, 35, 38), (0, 1, 2, 4, 5, 16, 17, 18), (24, 25, 26, 27, 29, 30)


# The groove corpus adds pads and leads, and plays in 3/4 and 6/8 from a given bar line.
PAD_PROGRAMS, LEAD_PROGRAMS = (48, 49, 50, 52, 88, 89, 90, 91, 94, 95), (56, 64, 65, 66, 71, 73, 80, 81, 82, 84, 87)


def render_music(bpm, length_ms, rng, scratch, start_ms=500.0, beats_per_bar=4, beat_ms=None, end_ms=None,
                 pads_and_leads=False):
    """Bass, keys and guitar (with pads_and_leads, a pad and a lead too) from start_ms in bars of
    beats_per_bar beats of beat_ms (a quarter note by default) until end_ms (1.5 s before the end)."""
    font = FONTS[rng.choice([f for f in MUSIC_FONTS if os.path.exists(FONTS[f])])]
    beat = beat_ms or 60000.0 / bpm
    end_ms = length_ms - 1500 if end_ms is None else end_ms
    root = rng.randint(36, 47)
    progression = [root + d for d in rng.choice(((0, 5, 7, 0), (0, 9, 5, 7), (0, 3, 10, 5), (0, 7, 9, 5)))]
    events = []
    note = lambda ms, dur, ch, key, vel: events.extend([
        (ms, 1, mido.Message("note_on", channel=ch, note=key, velocity=vel)),
        (ms + dur, 0, mido.Message("note_off", channel=ch, note=key, velocity=0))])
    bass_step = rng.choice((1.0, 0.5, 0.5, 0.25))
    strum = rng.choice((0.5, 1.0, 2.0))
    lead_step = rng.choice((0.5, 0.5, 1.0, 0.25)) if pads_and_leads else 0
    bar, ms = 0, start_ms
    while ms < end_ms:
        r = progression[bar % 4]
        minor = rng.random() < 0.3
        chord = [r + 12, r + 15 if minor else r + 16, r + 19, r + 24]
        for i in range(int(beats_per_bar / bass_step)):
            if rng.random() < 0.85:
                note(ms + i * bass_step * beat + rng.uniform(-8, 8), bass_step * beat * 0.9, 0,
                     r - 12 + (7 if rng.random() < 0.15 else 0), rng.randint(70, 115))
        for half in range(0, beats_per_bar, 2):
            if rng.random() < 0.8:
                for k in chord:
                    note(ms + half * beat + rng.uniform(0, 12), 2 * beat * 0.95, 1, k + 12, rng.randint(55, 100))
        for i in range(int(beats_per_bar / strum)):
            if rng.random() < 0.7:
                for j, k in enumerate(chord):
                    note(ms + i * strum * beat + 6 * j, strum * beat * 0.8, 2, k, rng.randint(60, 105))
        if pads_and_leads:
            if rng.random() < 0.8:
                for k in chord[:3]:
                    note(ms + rng.uniform(0, 30), beats_per_bar * beat * 0.98, 3, k + 12, rng.randint(45, 85))
            scale = [k + 24 + o for k in chord for o in (0, 2)]
            for i in range(int(beats_per_bar / lead_step)):
                if rng.random() < 0.55:
                    note(ms + i * lead_step * beat + rng.uniform(-10, 10), lead_step * beat * rng.uniform(0.5, 1.6), 4,
                         rng.choice(scale), rng.randint(60, 110))
        bar += 1
        ms += beats_per_bar * beat
    parts = [(0, BASS_PROGRAMS), (1, KEYS_PROGRAMS), (2, GUITAR_PROGRAMS)]
    if pads_and_leads:
        parts += [(3, PAD_PROGRAMS), (4, LEAD_PROGRAMS)]
    setup = [mido.Message("program_change", channel=c, program=rng.choice(p)) for c, p in parts]
    return kc.fluid(events, length_ms, font, scratch, setup, dynamic_loading=True)


STOP_AT = None  # time.time() after which no new file is rendered


def render_file(job):
    """One corpus file: returns its corpus.txt line (None when past STOP_AT)."""
    kit, (kind, source, group), mid, variant, out = job
    groove = os.path.basename(mid)[:-4]
    name = f"{groove}.{kit}.{variant}"
    stem = os.path.join(out, name)
    wav, truth, onsets = stem + ".wav", stem + ".truth.txt", stem + ".aubio-onsets.txt"
    line = f"{wav} {truth} {kit} {groove} {variant} scored {group}"
    if all(os.path.exists(p) for p in (wav, truth, onsets)):
        return line
    if STOP_AT is not None and time.time() > STOP_AT:
        return None
    rng = random.Random(zlib.crc32(name.encode()))
    bpm, length_ms, notes = kc.read_midi(mid)
    if kind == "hydrogen":
        mapping = dict(kc.KITS[kit])
        mapping.update(EXTRA_KEYS.get(kit, {}))
        notes = [n for n in notes if n[1] in mapping]
    else:
        mapping = None
        notes = [(ms, KD if key == KD2 and kind == "avl" else key, vel, off) for ms, key, vel, off in notes]
        notes = [n for n in notes if n[1] in PIECE_OF]
    drums = np.zeros((int(length_ms * RATE / 1000) + RATE, 2))
    parts = {p: [n for n in notes if PIECE_OF.get(n[1]) == p] for p in PIECES}
    parts = {p: v for p, v in parts.items() if v}
    ratios = {p: 2 ** (rng.uniform(-4, 4) / 12) if rng.random() < 0.6 else 1.0 for p in parts}
    if kind != "hydrogen":
        rendered = render_font_pieces(parts, ratios, length_ms, kind, source, stem)
    for piece, part in parts.items():
        if kind == "hydrogen":
            x = render_hydrogen(hydrogen_kit(kit), part, length_ms, mapping, ratios[piece])
        else:
            x = rendered[piece]
        if piece in ("hat", "ride", "crash") and rng.random() < 0.3:
            x = choke(x, part, rng.uniform(60, 300), rng.uniform(25, 90))
        elif piece in ("kick", "snare", "tom") and rng.random() < 0.15:
            x = choke(x, part, rng.uniform(60, 150), rng.uniform(20, 60))
        x = x * 10 ** (rng.uniform(-10, 10) / 20)
        n = min(len(x), len(drums))
        drums[:n] += x[:n]
    mix = drums
    if variant == "mix":
        music = render_music(bpm, length_ms, rng, stem + ".music")
        drum_rms = np.sqrt(np.mean(drums ** 2))
        music = level_to(music, drum_rms * 10 ** (rng.uniform(-12, 0) / 20))
        n = min(len(music), len(mix))
        mix = mix.copy()
        mix[:n] += music[:n]
    peak = np.abs(mix).max()
    mix = mix / peak * 0.5 if peak > 0 else mix
    chain = ["bass", f"{rng.uniform(-6, 6):.1f}", "treble", f"{rng.uniform(-6, 6):.1f}"]
    if rng.random() < 0.5:
        chain += ["reverb", f"{rng.uniform(15, 85):.0f}", "50", f"{rng.uniform(15, 100):.0f}", "100",
                  f"{rng.uniform(0, 25):.0f}"]
    if rng.random() < 0.4:
        chain += ["compand", "0.005,0.12", f"6:-70,-70,-{rng.uniform(12, 30):.0f},-{rng.uniform(8, 14):.0f},0,-4",
                  "-4", "-90", "0.01"]
    mix = sox(mix, *chain)
    kc.write_wav(wav, mix, -rng.uniform(1, 24))
    if rng.random() < 0.35:
        mp3 = wav + ".mp3"
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", wav, "-c:a", "libmp3lame", "-b:a",
                        f"{rng.choice((96, 112, 128, 160, 192))}k", mp3], check=True)
        part = wav + ".part.wav"
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", mp3, "-ar", str(RATE), "-c:a", "pcm_s16le", part],
                       check=True)
        os.remove(mp3)
        os.replace(part, wav)
    with open(truth + ".part", "w") as f:
        f.write(f"{bpm:.6f}\n")
        for ms, key, vel, _ in sorted(notes):
            f.write(f"{ms:.3f} {key} {vel}\n")
    os.replace(truth + ".part", truth)
    found = subprocess.run(["aubioonset", "-O", "specflux", "-i", wav], capture_output=True, check=True)
    with open(onsets + ".part", "wb") as f:
        f.write(found.stdout)
    os.replace(onsets + ".part", onsets)
    return line


def jobs_for(kits, bench, grooves_dir, out, scale):
    jobs = []
    for kit, info in kits.items():
        rng = random.Random(zlib.crc32(kit.encode()))
        recorded = info[0] != "gm"
        count = int((GENERATED_RECORDED if recorded else GENERATED_FONT) * scale)
        generated = []
        for i in range(count):
            path = os.path.join(grooves_dir, f"n_{kit}_{i}.mid")
            if not os.path.exists(path):
                kc.write_midi(generated_groove(os.path.basename(path)[:-4]), path + ".part")
                os.replace(path + ".part", path)
            generated.append(path)
        played = bench if recorded else rng.sample(bench, BENCH_PER_FONT_KIT)
        mixes = rng.sample(played + generated, min(MIX_RECORDED if recorded else MIX_FONT, len(played + generated)))
        mine = [(kit, info, mid, "stem", out) for mid in played + generated]
        mine += [(kit, info, mid, "mix", out) for mid in mixes]
        rng.shuffle(mine)
        jobs += [(i, job) for i, job in enumerate(mine[:int((RECORDED_FILES if recorded else FONT_FILES) * scale)])]
    # The kits take turns.
    return [job for _, job in sorted(jobs, key=lambda j: (j[0], j[1][0]))]


def main():
    grooves_dir, out = sys.argv[1], sys.argv[2]
    jobs = int(sys.argv[sys.argv.index("--jobs") + 1]) if "--jobs" in sys.argv else 6
    scale = float(sys.argv[sys.argv.index("--scale") + 1]) if "--scale" in sys.argv else 1.0
    os.makedirs(out, exist_ok=True)
    global SAMPLE_CACHE
    SAMPLE_CACHE = os.path.join(out, "samples")
    for g in kc.chart_grooves():
        path = os.path.join(grooves_dir, g.name + ".mid")
        if not os.path.exists(path):
            kc.write_midi(g, path + ".part")
            os.replace(path + ".part", path)
    bench = sorted(p for p in glob.glob(os.path.join(grooves_dir, "*.mid")) if not os.path.basename(p).startswith("n_"))
    kits = all_kits()
    work = jobs_for(kits, bench, grooves_dir, out, scale)
    if "--files" in sys.argv:
        work = work[:int(sys.argv[sys.argv.index("--files") + 1])]
    global STOP_AT
    if "--minutes" in sys.argv:
        STOP_AT = time.time() + 60 * float(sys.argv[sys.argv.index("--minutes") + 1])
    lines = []
    with Pool(jobs) as pool:
        for i, line in enumerate(pool.imap(render_file, work, chunksize=2)):
            if line:
                lines.append(line)
            if (i + 1) % 100 == 0:
                print(f"net corpus: {i + 1}/{len(work)} files", file=sys.stderr, flush=True)
    with open(os.path.join(out, "corpus.txt.part"), "w") as f:
        f.write("\n".join(lines) + "\n")
    os.replace(os.path.join(out, "corpus.txt.part"), os.path.join(out, "corpus.txt"))
    groups = {}
    for kit, info in kits.items():
        groups.setdefault(info[2], []).append(kit)
    print(f"net corpus: {len(lines)} of {len(work)} files, {len(kits)} kits in {out}", file=sys.stderr)
    for g in sorted(groups):
        print(f"  group {g}: {len(groups[g])} kits: {', '.join(sorted(groups[g]))}", file=sys.stderr)


if __name__ == "__main__":
    main()
