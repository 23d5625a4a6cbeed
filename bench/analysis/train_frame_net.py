#!/usr/bin/python3
"""Trains the frame net (bench-side, not shipped) on groove_corpus.py's renders of human
performances, and writes the weight table the analysis embeds.

Every frame (10 ms) of a render has a target for each drum class and for beat and downbeat: 1 on
the frame nearest the hit or beat, HALF on its two neighbours (a stroke read a frame early or
late is not wrong). Crops of CROP frames are drawn from the renders in proportion to their length.
Performances whose name hashes to TUNE_SHARE (about one in twenty) train nothing: the decision
thresholds and the checkpoint to keep are chosen on them. The validation split is never read
here; bench-groove measures it.

  train_frame_net.py CORPUS CKPT [--steps N] [--threads T]   trains, resuming from CKPT/last.pt
  train_frame_net.py CORPUS CKPT --export TABLE              thresholds on the tuning renders,
                                                              then TABLE and TABLE.parity
  train_frame_net.py CORPUS CKPT --score DIR SPLIT [--variant V]   frame-level F per output of
        the checkpoint on the split's renders of DIR at the thresholds of the tuning renders (a quick look
        while training; bench-groove measures the whole transcription)

CORPUS holds corpus.txt ("wav truth performance kit variant group split" lines) and beside each
NAME.wav its NAME.feat (bench-frame-features). Torch on the CPU, seeded.
"""
import os, sys, time, zlib

import numpy as np
import torch
from torch import nn

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import frame_net  # noqa: E402

NAMES = list(frame_net.OUTPUTS)
CLASS_INDEX = {n: i for i, n in enumerate(NAMES)}
BEAT, DOWNBEAT = CLASS_INDEX["beat"], CLASS_INDEX["downbeat"]
FPS = 100.0
CROP, BATCH = 1000, 12
HALF = 0.5
# Adam with a cosine decay from LEARNING_RATE to a twentieth of it; rare classes weigh more (a
# class's positives count sqrt(negatives / positives), at most MAX_POSITIVE_WEIGHT).
LEARNING_RATE, WEIGHT_DECAY, MAX_POSITIVE_WEIGHT = 2e-3, 1e-5, 12.0
DEFAULT_STEPS, CHECKPOINT_EVERY, SEED = 3000, int(os.environ.get("FRAME_NET_CHECKPOINT_EVERY", "100")), 54
# The corpus may still be rendering: its new renders join every RESCAN_EVERY steps.
RESCAN_EVERY = 300
TUNE_SHARE = 20
# Matching a picked peak to a true hit, as the benchmark does (50 ms).
MATCH_FRAMES = 5
MALLOC = "glibc.malloc.mmap_threshold=2000000000:glibc.malloc.trim_threshold=2000000000"


def is_tuning(performance):
    return zlib.crc32(performance.encode()) % TUNE_SHARE == 0


def read_truth(path):
    """(events, beats): events as (frame, class) pairs, beats as (frame, index in bar)."""
    events, beats = [], []
    with open(path) as f:
        for line in f:
            w = line.split()
            if not w:
                continue
            if w[0] == "hit" and w[2] in CLASS_INDEX:
                events.append((int(round(float(w[1]) / 10.0)), CLASS_INDEX[w[2]]))
            elif w[0] == "beat":
                beats.append((int(round(float(w[1]) / 10.0)), int(w[2])))
    return events, beats


def read_features(path):
    """The features as a read-only map of the file: the corpus outgrows memory, the page cache
    keeps what the crops read."""
    with open(path, "rb") as f:
        head = f.read(16)
    frames = int.from_bytes(head[4:8], "little")
    return np.memmap(path, dtype="<f4", mode="r", offset=16, shape=(frames, 2, frame_net.BANDS))


class Render:
    def __init__(self, wav, truth, performance):
        self.feat = read_features(wav[:-4] + ".feat")
        self.performance = performance
        events, beats = read_truth(truth)
        for frame, index in beats:
            events.append((frame, BEAT))
            if index == 0:
                events.append((frame, DOWNBEAT))
        self.events = np.array(sorted(events), dtype=np.int64).reshape(-1, 2)

    def frames(self):
        return len(self.feat)

    def targets(self, start, count):
        y = np.zeros((len(NAMES), count), dtype=np.float32)
        if len(self.events):
            f, c = self.events[:, 0] - start, self.events[:, 1]
            for off, value in ((-1, HALF), (1, HALF), (0, 1.0)):
                at = f + off
                keep = (at >= 0) & (at < count)
                np.maximum.at(y, (c[keep], at[keep]), value)
        return y


def load(corpus_dir, tuning, split_wanted="train", variant_wanted=None, known=None):
    """The renders of a split whose features are there; with known (wav -> Render), only those not
    in it are read, and known gains them."""
    renders = []
    with open(os.path.join(corpus_dir, "corpus.txt")) as f:
        for line in f:
            wav, truth, performance, _kit, variant, _group, split = line.split()
            if split != split_wanted or (split == "train" and is_tuning(performance) != tuning):
                continue
            if variant_wanted and variant != variant_wanted:
                continue
            if not (os.path.exists(wav[:-4] + ".feat") and os.path.exists(truth)):
                continue
            if known is not None:
                if wav not in known:
                    known[wav] = Render(wav, truth, performance)
                continue
            renders.append(Render(wav, truth, performance))
    return list(known.values()) if known is not None else renders


def batch(renders, weights, rng):
    x = np.zeros((BATCH, 2, frame_net.BANDS, CROP), dtype=np.float32)
    y = np.zeros((BATCH, len(NAMES), CROP), dtype=np.float32)
    mask = np.zeros((BATCH, 1, CROP), dtype=np.float32)
    for b in range(BATCH):
        r = renders[rng.choice(len(renders), p=weights)]
        n = r.frames()
        start = rng.integers(-CROP // 4, max(n - CROP * 3 // 4, 1))
        a, e = max(start, 0), min(start + CROP, n)
        if e > a:
            x[b, :, :, a - start:e - start] = np.asarray(r.feat[a:e]).transpose(1, 2, 0)
            mask[b, 0, a - start:e - start] = 1.0
        y[b] = r.targets(start, CROP)
    return torch.from_numpy(x), torch.from_numpy(y), torch.from_numpy(mask)


def positive_weights(renders):
    pos = np.zeros(len(NAMES))
    frames = sum(r.frames() for r in renders)
    for r in renders:
        if len(r.events):
            pos += np.bincount(r.events[:, 1], minlength=len(NAMES)) * (1 + 2 * HALF)
    ratio = np.sqrt(np.maximum(frames - pos, 1) / np.maximum(pos, 1))
    return torch.tensor(np.minimum(ratio, MAX_POSITIVE_WEIGHT), dtype=torch.float32).view(1, -1, 1)


def train(corpus_dir, ckpt_dir, steps, threads):
    torch.set_num_threads(threads)
    torch.manual_seed(SEED)
    rng = np.random.default_rng(SEED)
    known = {}

    def rescan():
        renders = load(corpus_dir, tuning=False, known=known)
        lengths = np.array([r.frames() for r in renders], dtype=np.float64)
        print(f"{len(renders)} renders, {lengths.sum() / FPS / 3600:.2f} h", flush=True)
        loss = nn.BCEWithLogitsLoss(pos_weight=positive_weights(renders), reduction="none")
        return renders, lengths / lengths.sum(), loss

    renders, weights, loss_fn = rescan()
    model = frame_net.FrameNet()
    opt = torch.optim.Adam(model.parameters(), lr=LEARNING_RATE, weight_decay=WEIGHT_DECAY)
    schedule = torch.optim.lr_scheduler.CosineAnnealingLR(opt, steps, eta_min=LEARNING_RATE / 20)
    os.makedirs(ckpt_dir, exist_ok=True)
    last = os.path.join(ckpt_dir, "last.pt")
    step = 0
    if os.path.exists(last):
        state = torch.load(last)
        model.load_state_dict(state["model"])
        opt.load_state_dict(state["opt"])
        schedule.load_state_dict(state["schedule"])
        step = state["step"]
        rng = np.random.default_rng(SEED + step)
        print(f"resumed at step {step}", flush=True)
    model.train()
    t0, running = time.time(), 0.0
    while step < steps:
        x, y, mask = batch(renders, weights, rng)
        opt.zero_grad()
        loss = (loss_fn(model(x), y) * mask).sum() / (mask.sum() * len(NAMES))
        loss.backward()
        opt.step()
        schedule.step()
        step += 1
        running += loss.item()
        if step % RESCAN_EVERY == 0:
            renders, weights, loss_fn = rescan()
        if step % CHECKPOINT_EVERY == 0 or step == steps:
            print(f"step {step} loss {running / CHECKPOINT_EVERY:.4f} {time.time() - t0:.0f} s", flush=True)
            running = 0.0
            state = {"model": model.state_dict(), "opt": opt.state_dict(), "schedule": schedule.state_dict(),
                     "step": step}
            torch.save(state, last + ".part")
            os.replace(last + ".part", last)


def activations(model, render):
    with torch.no_grad():
        x = torch.from_numpy(np.ascontiguousarray(np.asarray(render.feat, dtype=np.float32).transpose(1, 2, 0)[None]))
        return torch.sigmoid(model(x))[0].numpy()


def pick(p, threshold, gap):
    """Frames where p peaks at or above threshold, at least gap frames apart (higher first)."""
    left = np.concatenate(([-1.0], p[:-1]))
    right = np.concatenate((p[1:], [-1.0]))
    peaks = np.flatnonzero((p >= threshold) & (p >= left) & (p > right))
    kept = []
    for i in peaks[np.argsort(-p[peaks])]:
        if all(abs(i - k) >= gap for k in kept):
            kept.append(i)
    return np.sort(np.array(kept, dtype=np.int64))


def matched(found, truth):
    """One-to-one matches within MATCH_FRAMES, nearest first."""
    pairs = sorted((abs(int(f) - int(t)), i, j) for i, f in enumerate(found) for j, t in enumerate(truth)
                   if abs(int(f) - int(t)) <= MATCH_FRAMES)
    used_f, used_t, n = set(), set(), 0
    for _, i, j in pairs:
        if i not in used_f and j not in used_t:
            used_f.add(i)
            used_t.add(j)
            n += 1
    return n


# Outputs that name one stroke of one piece: the analysis picks the stroke from the sum of their
# probabilities at the first output's threshold, then names it by the highest. The toms are one
# family too: the net splits a tom between two of them far more often than a drummer strikes two
# at once.
FAMILIES = {CLASS_INDEX["snare"]: ("snare", "rimshot", "cross_stick"),
            CLASS_INDEX["closed_hat"]: ("closed_hat", "pedal_hat", "open_hat"),
            CLASS_INDEX["ride"]: ("ride", "ride_bell"),
            CLASS_INDEX["high_tom"]: ("high_tom", "mid_tom", "low_tom")}


def picked_series(p, c):
    """What output c's hits are picked from: its probability, or its family's summed."""
    if c in FAMILIES:
        return np.minimum(sum(p[CLASS_INDEX[n]] for n in FAMILIES[c]), 1.0)
    return p[c]


def picked_truth(events, c):
    if not len(events):
        return np.zeros(0, np.int64)
    members = [CLASS_INDEX[n] for n in FAMILIES.get(c, (NAMES[c],))]
    frames = np.unique(events[np.isin(events[:, 1], members), 0])
    # A stroke named twice (a rimshot heard as both) is one stroke of the family.
    return frames[np.concatenate(([True], np.diff(frames) > 2))] if len(frames) else frames


def choose_thresholds(model, renders, gaps, grid=None):
    """Per output the threshold of the best F over the renders (of a grid of probabilities); a
    family's first output's threshold picks the family's strokes."""
    grid = np.round(np.arange(0.15, 0.91, 0.05), 2) if grid is None else grid
    counts = np.zeros((len(NAMES), len(grid), 3))  # matched, found, true
    model.eval()
    for r in renders:
        p = activations(model, r) if not hasattr(r, "p") else r.p
        r.p = p
        for c in range(len(NAMES)):
            truth = picked_truth(r.events, c)
            series = picked_series(p, c)
            for g, thr in enumerate(grid):
                found = pick(series, thr, gaps[c])
                counts[c, g] += (matched(found, truth), len(found), len(truth))
    out = []
    for c, name in enumerate(NAMES):
        m, f, t = counts[c].T
        fscore = np.where(f + t > 0, 2 * m / np.maximum(f + t, 1), 0)
        best = int(np.argmax(fscore))
        out.append(float(grid[best]))
        p, r = m[best] / max(f[best], 1), m[best] / max(t[best], 1)
        print(f"{name:12s} threshold {grid[best]:.2f} P {p:.3f} R {r:.3f} F {fscore[best]:.3f} (true {int(t[best])})",
              flush=True)
    return out


def tuned_gaps():
    # A stroke of one piece comes back after 30 ms at the fastest (a flam is two pieces or a
    # ghost before an accent, 30 ms and more apart); beats are far apart.
    gaps = [3] * len(NAMES)
    gaps[BEAT] = gaps[DOWNBEAT] = 20
    return gaps


def restore(ckpt_dir):
    model = frame_net.FrameNet()
    model.load_state_dict(torch.load(os.path.join(ckpt_dir, "last.pt"))["model"])
    model.eval()
    return model


def score(corpus_dir, ckpt_dir, scored_dir, split, variant):
    torch.set_num_threads(8)
    model = restore(ckpt_dir)
    gaps = tuned_gaps()
    print("tuning renders:", flush=True)
    chosen = choose_thresholds(model, load(corpus_dir, tuning=True), gaps)
    print(f"{split} renders{' (' + variant + ')' if variant else ''} at those thresholds:", flush=True)
    renders = load(scored_dir, False, split, variant)
    for c, name in enumerate(NAMES):
        m = f = t = 0
        for r in renders:
            p = activations(model, r) if not hasattr(r, "p") else r.p
            r.p = p
            truth = picked_truth(r.events, c)
            found = pick(picked_series(p, c), chosen[c], gaps[c])
            m, f, t = m + matched(found, truth), f + len(found), t + len(truth)
        print(f"{name:12s} P {m / max(f, 1):.3f} R {m / max(t, 1):.3f} F {2 * m / max(f + t, 1):.3f} (true {t})",
              flush=True)


def logit(p):
    p = np.clip(p, 1e-6, 1 - 1e-6)
    return np.log(p / (1 - p))


def beat_boundaries(model, renders):
    """The beat and downbeat logits the decoder reads as even odds: half way between the median
    (over a frame each side) at the true beats and at the points half way between them, and between
    the downbeats and the other beats. The net's own probabilities lean with the weight its
    training gave the rare beat frames; the decoder needs true beats above even odds and the points
    between below them, or it halves or doubles the tempo."""
    at_beats, between, at_downbeats, other_beats = [], [], [], []
    for r in renders:
        p = activations(model, r) if not hasattr(r, "p") else r.p
        r.p = p
        beats = sorted(int(f) for f, c in r.events if c == BEAT)
        downs = set(int(f) for f, c in r.events if c == DOWNBEAT)
        peak = lambda c, f: logit(p[c][max(f - 1, 0):f + 2].max()) if 0 <= f < p.shape[1] else None
        for f in beats:
            v = peak(BEAT, f)
            if v is not None:
                at_beats.append(v)
                (at_downbeats if f in downs else other_beats).append(peak(DOWNBEAT, f))
        for a, b in zip(beats, beats[1:]):
            v = peak(BEAT, (a + b) // 2)
            if v is not None:
                between.append(v)
    beat = float((np.median(at_beats) + np.median(between)) / 2)
    downbeat = float((np.median(at_downbeats) + np.median(other_beats)) / 2)
    print(f"beat even odds at logit {beat:.2f} (beats {np.median(at_beats):.2f}, between {np.median(between):.2f}); "
          f"downbeat at {downbeat:.2f} (downbeats {np.median(at_downbeats):.2f}, "
          f"other beats {np.median(other_beats):.2f})", flush=True)
    return beat, downbeat


def export(corpus_dir, ckpt_dir, table):
    torch.set_num_threads(8)
    model = restore(ckpt_dir)
    gaps = tuned_gaps()
    tuning = load(corpus_dir, tuning=True)
    chosen = choose_thresholds(model, tuning, gaps)
    logits = [float(np.log(p / (1.0 - p))) for p in chosen]
    # The beat outputs are read by the decoder, not picked: their threshold is its even odds.
    logits[BEAT], logits[DOWNBEAT] = beat_boundaries(model, tuning)
    frame_net.export(model, table, table + ".parity", thresholds=logits, min_gaps=[float(g) for g in gaps])


def main():
    if "GLIBC_TUNABLES" not in os.environ:
        os.execve(sys.executable, [sys.executable] + sys.argv, dict(os.environ, GLIBC_TUNABLES=MALLOC))
    corpus_dir, ckpt_dir = sys.argv[1], sys.argv[2]
    if "--score" in sys.argv:
        variant = sys.argv[sys.argv.index("--variant") + 1] if "--variant" in sys.argv else None
        at = sys.argv.index("--score")
        score(corpus_dir, ckpt_dir, sys.argv[at + 1], sys.argv[at + 2], variant)
        return
    if "--export" in sys.argv:
        export(corpus_dir, ckpt_dir, sys.argv[sys.argv.index("--export") + 1])
        return
    steps = int(sys.argv[sys.argv.index("--steps") + 1]) if "--steps" in sys.argv else DEFAULT_STEPS
    threads = int(sys.argv[sys.argv.index("--threads") + 1]) if "--threads" in sys.argv else 8
    train(corpus_dir, ckpt_dir, steps, threads)


if __name__ == "__main__":
    main()
