#!/usr/bin/python3
"""Renders human drum performances (the Groove MIDI Dataset, bench-side, not shipped) through the
net corpus's kits, with a production road and a full-mix road, and writes each render's truth in
the frame net's classes with its beats and downbeats.

  groove_corpus.py DATASET OUT --split train|validation --groups 1,3,4 [--renders K] [--jobs N]
                   [--minutes M] [--limit N]

DATASET is the dataset's folder (info.csv beside the drummers' folders). Performances in 4/4, 3/4
and 6/8 are rendered K times each (default 1) through the kits of the given groups of
net_corpus.all_kits(): the kits take turns, a render's turn and its augmentation are drawn from
seeds made of its name. About a third of the renders are full mixes.

OUT gets NAME.wav (16-bit stereo, 44100 Hz) and NAME.truth.txt:
    tempo 120.000000        quarter notes a minute, as in the MIDI file
    meter 4 4
    lead_ms 734.000         the silence before the performance's time 0 (bar 1)
    beat 734.000 0          every notated beat of every bar through the last hit's bar: time, index
                            in the bar (0 = downbeat); 6/8 counts dotted quarters, two a bar
    hit 812.500 snare 37    time, class, played velocity; sorted by time
and corpus.txt lines "wav truth performance kit variant group split" (variant stem or mix), merged
with the lines already there. Files already there are kept; --minutes stops starting renders after
M minutes, --limit renders the first N only.

Performances over MAX_PART_S are cut at bar lines into parts rendered apart (".pN" in the name), so
that a worker never holds a 20-minute song several times over.

The rendered audio derives from the Groove MIDI Dataset (Gillick, Roberts, Engel, Eck, Bamman,
"Learning to Groove with Inverse Sequence Transformations", ICML 2019; Magenta), CC BY 4.0.
"""
import csv, fcntl, math, os, random, subprocess, sys, time, zlib
from multiprocessing import Pool

import mido
import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kit_corpus as kc  # noqa: E402
import net_corpus as nc  # noqa: E402

RATE = kc.RATE
# The frame net's classes, in its order.
CLASSES = ("kick", "snare", "rimshot", "cross_stick", "closed_hat", "pedal_hat", "open_hat", "ride", "ride_bell",
           "crash", "high_tom", "mid_tom", "low_tom")
METERS = {"4-4": (4, 4), "3-4": (3, 4), "6-8": (6, 8)}

# The TD-11's notes onto the kits' keys: edges and rims play the piece's one sound (the GM kits'
# rim keys are other drums: 50 a higher tom, 59 a second ride, 52 a china), the two crashes keep
# their two keys. The snare's rim (40) becomes RIM, decided per kit.
RIM = "rim"
TD11 = {36: nc.KD, 38: nc.SD, 40: RIM, 37: nc.STICK, 42: nc.HH, 22: nc.HH, 44: nc.PH, 46: nc.OH, 26: nc.OH,
        48: 48, 50: 48, 45: 45, 47: 45, 43: 43, 58: 43, 49: nc.CY, 55: nc.CY, 57: nc.CY2, 52: nc.CY2,
        51: nc.RD, 59: nc.RD, 53: nc.RB}
CLASS_OF_KEY = {nc.KD: "kick", nc.SD: "snare", nc.SD2: "rimshot", nc.STICK: "cross_stick", nc.HH: "closed_hat",
                nc.PH: "pedal_hat", nc.OH: "open_hat", nc.RD: "ride", nc.RB: "ride_bell", nc.CY: "crash",
                nc.CY2: "crash", 48: "high_tom", 45: "mid_tom", 43: "low_tom"}
# Kits whose key 40 is a real rimshot; elsewhere the rim is struck as the snare and written so
# (the GM kits' 40 is a second snare, Red Zeppelin's a snare edge).
RIMSHOT_KITS = ("ForzeeStereo",)
CYMBALS = (nc.RD, nc.RB, nc.CY, nc.CY2)
MERGE_MS = 10.0  # one class struck twice within this is the module's double trigger: one stroke
MAX_PART_S = 320.0
MIX_SHARE = 1 / 3
# The GS orchestra sets play timpani on keys 41-53 (the hats, the toms, the ride and crash 1): their
# truth would lie, so they give their turns to the next kit.
LEFT_OUT = ("Orchestra",)
# Keys a soundfont kit leaves silent, and the key that plays the stroke instead.
STAND_INS = {"Csound-CM-64_32_Set": {nc.RB: nc.RD, nc.CY2: nc.CY}}
# Recorded kits take as many turns as make this share of the renders (a group has one or two
# recorded kits beside up to 31 of one soundfont's).
RECORDED_SHARE = 1 / 3


# ---- the performance ------------------------------------------------------------------------------

def read_performance(path):
    """(bpm, (num, den), ticks per beat, [(tick, ms, note, velocity)]) of a dataset file; times
    from its tempo map, bar 1 at tick 0."""
    f = mido.MidiFile(path)
    tpb = f.ticks_per_beat
    events = []
    for track in f.tracks:
        tick = 0
        for m in track:
            tick += m.time
            events.append((tick, m))
    events.sort(key=lambda e: e[0])
    tempo, bpm, meter = 500000, None, None
    last_tick, ms, notes = 0, 0.0, []
    for tick, m in events:
        ms += (tick - last_tick) * tempo / tpb / 1000.0
        last_tick = tick
        if m.type == "set_tempo":
            tempo = m.tempo
            bpm = bpm or 60e6 / m.tempo
        elif m.type == "time_signature" and meter is None:
            meter = (m.numerator, m.denominator)
        elif m.type == "note_on" and m.velocity > 0:
            notes.append((tick, ms, m.note, m.velocity))
    return bpm or 120.0, meter or (4, 4), tpb, notes


def beat_grid(meter, tpb):
    """(ticks a beat, beats a bar): 6/8 and 12/8 count dotted quarters."""
    num, den = meter
    if den == 8 and num % 3 == 0:
        return tpb * 3 // 2, num // 3
    return tpb * 4 // den, num


def tick_to_ms_map(notes, bpm, tpb):
    """Ticks to ms by the notes' own times (the tempo map), extrapolated at the first tempo."""
    ticks = np.array([0] + [n[0] for n in notes], dtype=float)
    mss = np.array([0.0] + [n[1] for n in notes])
    per_tick = 60000.0 / bpm / tpb

    def at(tick):
        if tick >= ticks[-1]:
            return mss[-1] + (tick - ticks[-1]) * per_tick
        return float(np.interp(tick, ticks, mss))
    return at


def parts_of(notes, meter, tpb, bpm):
    """The performance cut at bar lines into parts of at most MAX_PART_S: [(first bar, bars,
    notes)] with each part's notes; a stroke a little early for a bar line goes with the bar."""
    beat_ticks, per_bar = beat_grid(meter, tpb)
    bar_ticks = beat_ticks * per_bar
    early = tpb // 8  # a 32nd note
    bar_of = lambda tick: (tick + early) // bar_ticks
    bars = bar_of(notes[-1][0]) + 1
    bar_ms = 60000.0 / bpm * bar_ticks / tpb
    per_part = max(int(MAX_PART_S * 1000 / bar_ms), 1)
    if bars <= per_part:
        return [(0, bars, notes)]
    out = []
    for first in range(0, bars, per_part):
        mine = [n for n in notes if first <= bar_of(n[0]) < first + per_part]
        if mine:
            out.append((first, min(per_part, bars - first), mine))
    return out


# ---- kits -----------------------------------------------------------------------------------------

def kit_keys(kit, kind):
    """GM key -> the key the kit plays it with (None: the kit has no such piece, left out of both
    the rendering and the truth), and the Hydrogen instrument names."""
    names = None
    if kind == "hydrogen":
        names = dict(kc.KITS[kit])
        names.update(nc.EXTRA_KEYS.get(kit, {}))
    play = {}
    for key in CLASS_OF_KEY:
        if names is None or key in names:
            play[key] = key
    if kit not in RIMSHOT_KITS:
        play[nc.SD2] = play.get(nc.SD)
    play.update(STAND_INS.get(kit, {}))
    # A bell the kit plays with its ride's bow sample is a ride stroke.
    if names is not None and nc.RB in names and names.get(nc.RB) == names.get(nc.RD):
        play[nc.RB] = nc.RD
    return play, names


def mapped_notes(notes, play, lead_ms, zero_ms, bpm):
    """[(ms, key, velocity, off ms)] the kit plays, one stroke per class within MERGE_MS. Each note
    is held a beat (cymbals two) or until its key sounds again: a soundfont on a melodic channel
    cuts a sample at its note off."""
    hits = []
    for _, ms, note, vel in notes:
        key = TD11.get(note)
        if key == RIM:
            key = nc.SD2
        key = play.get(key) if key is not None else None
        if key is None:
            continue
        hits.append([ms - zero_ms + lead_ms, key, vel])
    hits.sort()
    kept = []
    for h in hits:
        twin = next((k for k in reversed(kept[-12:]) if k[1] == h[1] and h[0] - k[0] < MERGE_MS), None)
        if twin:
            twin[2] = max(twin[2], h[2])
        else:
            kept.append(h)
    beat = 60000.0 / bpm
    out = []
    for i, (ms, key, vel) in enumerate(kept):
        off = ms + (2 * beat if key in CYMBALS else beat)
        later = next((k[0] for k in kept[i + 1:] if k[1] == key), None)
        if later is not None:
            off = min(off, later - 1.0)
        out.append((ms, key, vel, max(off, ms + 1.0)))
    return out


def turn_list(kits):
    """The kits in the order they take turns: each group's recorded kits as often as make
    RECORDED_SHARE of its turns."""
    turns = []
    for group in sorted({info[2] for info in kits.values()}):
        mine = sorted(k for k, info in kits.items() if info[2] == group)
        recorded = [k for k in mine if kits[k][0] != "gm"]
        fonts = [k for k in mine if kits[k][0] == "gm"]
        repeat = 1
        if recorded and fonts:
            repeat = max(1, round(RECORDED_SHARE * len(fonts) / ((1 - RECORDED_SHARE) * len(recorded))))
        turns += fonts + recorded * repeat
    return turns


class TrimmedKit:
    """A Hydrogen kit whose samples start at their sound: some kits' samples open with up to 13 ms
    of silence, which would put every stroke late against its truth."""

    def __init__(self, kit):
        self.kit, self.instruments, self.cache = kit, kit.instruments, {}

    def sample(self, filename):
        if filename not in self.cache:
            x = self.kit.sample(filename)
            level = np.abs(x).max(axis=1)
            start = int(np.argmax(level > 0.02 * level.max())) if len(x) and level.max() > 0 else 0
            self.cache[filename] = x[max(start - RATE // 2000, 0):]
        return self.cache[filename]


_trimmed = {}


def trimmed_kit(name):
    if name not in _trimmed:
        _trimmed[name] = TrimmedKit(nc.hydrogen_kit(name))
    return _trimmed[name]


# ---- production -----------------------------------------------------------------------------------

def delayed(x, ms):
    n = int(round(ms * RATE / 1000))
    if n <= 0:
        return x
    return np.concatenate([np.zeros((n, 2)), x[:-n]])


def room(x, rng):
    """A room of one of three sizes, its pre-delay and level drawn per render."""
    size = rng.choice(((8, 30), (30, 65), (65, 100)))
    return nc.sox(x, "reverb", f"{rng.uniform(10, 90):.0f}", f"{rng.uniform(20, 80):.0f}",
                  f"{rng.uniform(*size):.0f}", "100", f"{rng.uniform(0, 30):.0f}", f"{rng.uniform(-10, 0):.1f}")


def compressed(x, rng):
    """Bus compression: threshold, ratio, attack and release drawn per render (no look-ahead, so
    no delay)."""
    thresh, ratio = rng.uniform(10, 30), rng.uniform(2, 10)
    out = -thresh + thresh / ratio
    return nc.sox(x, "compand", f"{rng.uniform(0.001, 0.03):.3f},{rng.uniform(0.05, 0.4):.3f}",
                  f"6:-90,-90,-{thresh:.1f},-{thresh:.1f},0,{out:.1f}", f"{min(thresh - thresh / ratio, 12):.1f}",
                  "-90", "0")


def saturated(x, rng):
    peak = np.abs(x).max()
    if peak <= 0:
        return x
    drive = rng.uniform(1.5, 6.0)
    return np.tanh(x / peak * drive) / math.tanh(drive) * peak


def equalized(x, rng):
    chain = ["bass", f"{rng.uniform(-6, 6):.1f}", "treble", f"{rng.uniform(-6, 6):.1f}"]
    for _ in range(rng.choice((0, 1, 1, 2))):
        chain += ["equalizer", f"{math.exp(rng.uniform(math.log(80), math.log(10000))):.0f}",
                  f"{rng.uniform(0.5, 3):.1f}q", f"{rng.uniform(-9, 9):.1f}"]
    if rng.random() < 0.2:
        chain += ["highpass", f"{rng.uniform(30, 120):.0f}"]
    if rng.random() < 0.2:
        chain += ["lowpass", f"{rng.uniform(7000, 16000):.0f}"]
    return nc.sox(x, *chain)


def codec_round_trip(wav, rng):
    """An MP3 (a quarter) or AAC (a sixth) round trip in place; the m4a's edit list drops the AAC
    encoder's priming samples, so the timing holds."""
    r = rng.random()
    if r < 0.25:
        codec, ext = ["libmp3lame", "-b:a", f"{rng.choice((96, 128, 160, 192, 256))}k"], ".mp3"
    elif r < 0.25 + 1 / 6:
        codec, ext = ["aac", "-b:a", f"{rng.choice((96, 128, 160, 192))}k"], ".m4a"
    else:
        return "none"
    coded, part = wav + ext, wav + ".part.wav"
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", wav, "-c:a", *codec, coded], check=True)
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", coded, "-ar", str(RATE), "-ac", "2", "-c:a", "pcm_s16le",
                    part], check=True)
    os.remove(coded)
    os.replace(part, wav)
    return ext[1:]


# ---- one render -----------------------------------------------------------------------------------

def render(job):
    """One render: returns its corpus.txt line (None when past STOP_AT)."""
    name, perf, kit, (kind, source, group), variant, mid, part, split, out = job
    stem = os.path.join(out, name)
    wav, truth = stem + ".wav", stem + ".truth.txt"
    line = f"{wav} {truth} {perf} {kit} {variant} {group} {split}"
    if os.path.exists(wav) and os.path.exists(truth):
        return line
    if STOP_AT is not None and time.time() > STOP_AT:
        return None
    rng = random.Random(zlib.crc32(name.encode()))
    bpm, meter, tpb, notes = read_performance(mid)
    first_bar, bars, mine = parts_of(notes, meter, tpb, bpm)[part]
    beat_ticks, per_bar = beat_grid(meter, tpb)
    to_ms = tick_to_ms_map(notes, bpm, tpb)
    zero_ms = to_ms(first_bar * per_bar * beat_ticks)
    lead_ms = rng.uniform(0.0, 2000.0)
    if first_bar:
        lead_ms = max(lead_ms, 100.0)  # the strokes a little early for the part's first bar
    play, names = kit_keys(kit, kind)
    hits = mapped_notes(mine, play, lead_ms, zero_ms, bpm)
    beats = [(to_ms((first_bar * per_bar + i) * beat_ticks) - zero_ms + lead_ms, i % per_bar)
             for i in range(bars * per_bar)]
    bar_ms = per_bar * beat_ticks * 60000.0 / bpm / tpb
    length_ms = max(beats[-1][0] + bar_ms, hits[-1][3] if hits else 0.0) + 2500.0

    # The pieces, each pitched, choked and levelled, then split between a close mic and the
    # overheads (high-passed, a few ms later); cymbals sit more in the overheads.
    parts = {p: [h for h in hits if nc.PIECE_OF.get(h[1]) == p] for p in nc.PIECES}
    parts = {p: v for p, v in parts.items() if v}
    ratios = {p: 2 ** (rng.uniform(-4, 4) / 12) if rng.random() < 0.6 else 1.0 for p in parts}
    rendered = nc.render_font_pieces(parts, ratios, length_ms, kind, source, stem) if kind != "hydrogen" else {}
    if kind == "hydrogen":
        mapping = {k: names[k] for k in set(h[1] for h in hits)}
    frames = int(length_ms * RATE / 1000)
    close, over = np.zeros((frames, 2)), np.zeros((frames, 2))
    overheads = rng.random() < 0.7
    for piece, notes_p in parts.items():
        if kind == "hydrogen":
            x = nc.render_hydrogen(trimmed_kit(kit), notes_p, length_ms, mapping, ratios[piece])
        else:
            x = rendered.pop(piece)
        if piece in ("hat", "ride", "crash") and rng.random() < 0.3:
            x = nc.choke(x, notes_p, rng.uniform(60, 300), rng.uniform(25, 90))
        elif piece in ("kick", "snare", "tom") and rng.random() < 0.15:
            x = nc.choke(x, notes_p, rng.uniform(60, 150), rng.uniform(20, 60))
        x = x[:frames] * 10 ** (rng.uniform(-10, 10) / 20)
        metal = piece in ("hat", "ride", "crash")
        send = rng.uniform(0.4, 1.5) if metal else rng.uniform(0.05, 0.8)
        keep = rng.uniform(0.2, 1.0) if metal and overheads else 1.0
        close[:len(x)] += x * keep
        if overheads:
            over[:len(x)] += x * send
    del rendered
    drums = close
    if overheads:
        over = nc.sox(over, "highpass", f"{rng.uniform(150, 600):.0f}")[:frames]
        over = delayed(over, rng.uniform(1.0, 4.0)) * 10 ** (rng.uniform(-9, 3) / 20)
        drums[:len(over)] += over
    del over
    drums = drums / max(np.abs(drums).max(), 1e-9)
    if rng.random() < 0.6:
        drums = room(drums, rng)[:frames]
    mix = drums
    if variant == "mix":
        # The band plays the performance's bars, sometimes a bar or two in before bar 1 and after
        # the drums stop.
        before = min(rng.choice((0, 0, 1, 2)), int(lead_ms // bar_ms))
        after = rng.choice((0, 1, 2))
        end = min(beats[-1][0] + bar_ms * (1 + after), length_ms - 500)
        music = nc.render_music(bpm, length_ms, rng, stem + ".music", start_ms=lead_ms - before * bar_ms,
                                beats_per_bar=per_bar, beat_ms=beat_ticks * 60000.0 / bpm / tpb, end_ms=end,
                                pads_and_leads=True)[:frames]
        if rng.random() < 0.4:
            music = room(music, rng)[:frames]
        drum_rms = np.sqrt(np.mean(drums ** 2))
        music = nc.level_to(music, drum_rms * 10 ** (rng.uniform(-12, 3) / 20))
        mix = drums.copy()
        mix[:len(music)] += music
        del music
    mix = equalized(mix, rng)
    if rng.random() < 0.5:
        mix = compressed(mix, rng)
    if rng.random() < 0.3:
        mix = saturated(mix, rng)
    kc.write_wav(wav, mix, -rng.uniform(0.3, 24))
    codec_round_trip(wav, rng)
    num, den = meter
    with open(truth + ".part", "w") as f:
        f.write(f"tempo {bpm:.6f}\nmeter {num} {den}\nlead_ms {lead_ms:.3f}\n")
        for ms, index in beats:
            f.write(f"beat {ms:.3f} {index}\n")
        for ms, key, vel, _ in sorted(hits, key=lambda h: (h[0], CLASSES.index(CLASS_OF_KEY[h[1]]))):
            f.write(f"hit {ms:.3f} {CLASS_OF_KEY[key]} {vel}\n")
    os.replace(truth + ".part", truth)
    return line


# ---- the corpus -----------------------------------------------------------------------------------

def performances(dataset, split):
    with open(os.path.join(dataset, "info.csv")) as f:
        rows = [r for r in csv.DictReader(f) if r["split"] == split and r["time_signature"] in METERS]
    return rows


def jobs_for(dataset, split, kits, renders, out):
    turns = turn_list(kits)
    jobs = []
    for row in performances(dataset, split):
        mid = os.path.join(dataset, row["midi_filename"])
        base = row["midi_filename"].replace("/", "_")[:-4]
        bpm, meter, tpb, notes = read_performance(mid)
        if not notes:
            continue
        cut = parts_of(notes, meter, tpb, bpm)
        for part in range(len(cut)):
            perf = base if len(cut) == 1 else f"{base}.p{part}"
            for r in range(renders):
                seed = zlib.crc32(f"{perf}.r{r}".encode())
                # Consecutive renders of a performance go to consecutive kits in the turns.
                turn = zlib.crc32(perf.encode()) + r * max(len(turns) // renders, 1)
                while any(word in turns[turn % len(turns)] for word in LEFT_OUT):
                    turn += 1
                kit = turns[turn % len(turns)]
                variant = "mix" if random.Random(seed).random() < MIX_SHARE else "stem"
                name = f"{perf}.r{r}.{kit}.{variant}"
                jobs.append((name, perf, kit, kits[kit], variant, mid, part, split, out))
    return jobs


def merge_corpus(out, lines):
    """Adds lines to OUT/corpus.txt (one line per wav), under a lock: two runs may share OUT. A line
    whose wav is gone goes too."""
    path = os.path.join(out, "corpus.txt")
    with open(path + ".lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        known = {}
        if os.path.exists(path):
            for l in open(path):
                if l.strip() and os.path.exists(l.split()[0]):
                    known[l.split()[0]] = l.strip()
        for l in lines:
            known[l.split()[0]] = l
        with open(path + ".part", "w") as f:
            f.write("".join(l + "\n" for l in sorted(known.values())))
        os.replace(path + ".part", path)


STOP_AT = None


def main():
    args = sys.argv[1:]
    opt = lambda flag, default: args[args.index(flag) + 1] if flag in args else default
    dataset, out = args[0], args[1]
    split = opt("--split", None)
    if split not in ("train", "validation"):
        sys.exit("groove_corpus.py: --split train|validation")
    groups = [int(g) for g in opt("--groups", "1,3,4").split(",")]
    renders, jobs = int(opt("--renders", 1)), int(opt("--jobs", 10))
    os.makedirs(out, exist_ok=True)
    nc.SAMPLE_CACHE = os.path.join(out, "samples")
    kits = {k: v for k, v in nc.all_kits().items() if v[2] in groups}
    work = jobs_for(dataset, split, kits, renders, out)
    if "--limit" in args:
        work = work[:int(opt("--limit", 0))]
    global STOP_AT
    if "--minutes" in args:
        STOP_AT = time.time() + 60 * float(opt("--minutes", 0))
    # Long and short performances mixed, so that no two dozen long ones are held at once (a worker
    # holds a 5-minute render several times over).
    order = sorted(work, key=lambda j: zlib.crc32(j[0].encode()))
    started = time.time()
    lines, done = [], 0
    with Pool(jobs) as pool:
        for line in pool.imap_unordered(render, order):
            done += 1
            if line:
                lines.append(line)
            if done % 50 == 0:
                merge_corpus(out, lines)
                print(f"groove corpus: {done}/{len(order)} renders, {time.time() - started:.0f} s",
                      file=sys.stderr, flush=True)
    merge_corpus(out, lines)
    seconds = 0.0
    for l in lines:
        seconds += (os.path.getsize(l.split()[0]) - 44) / (4 * RATE)
    print(f"groove corpus: {len(lines)} of {len(order)} renders ({split}, groups {','.join(map(str, groups))}), "
          f"{seconds / 3600:.2f} h of audio, in {time.time() - started:.0f} s, into {out}", file=sys.stderr)


if __name__ == "__main__":
    main()
