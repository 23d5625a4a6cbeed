#!/usr/bin/python3
"""Trains the hit net (bench-side, not shipped) on the onset candidates bench-hit-net-folds dumped, and
scores it on the groups of kits it never heard beside the trees.

Each candidate's label for a class is whether a true hit of that class is matched to it (one to
one, nearest first, within 50 ms, as fit_hit_model.py and the benchmark match); the hat's kind
(closed, pedal, open) and the tom's (high, mid, low) come from the matched hit's GM key and are
trained only where that piece sounded. Torch on the CPU, seeded and deterministic.

  train_hit_net.py DIR --corpus LIST --folds OUT [--all OUT2]
        one net per group, trained without it (OUT/gN.pt and OUT/gN.table); with --all also the
        net of every kit (OUT2/all.pt, .table, .manifest.txt), all side by side
  train_hit_net.py DIR --corpus LIST --calibrate BASE...  adds to the open hat's bias of nets saved
        without it what the kits each was trained on ask (open_bias) and UNHEARD_OPEN_BIAS (BASE:
        OUT/gN or OUT2/all); a net that has both gets the margin again
  train_hit_net.py DIR --corpus LIST --report NETS TREES   the left-out tables, net beside trees
  train_hit_net.py DIR --corpus LIST --ship OUT2 NETS FILE
        the net of every kit as FILE (the weight table the build embeds), FILE's .parity and
        .manifest.txt beside it, when the report on NETS found its hat and tom kinds beat the trees'

DIR holds index.txt ("name group" lines) and per name NAME.patches.f32 (candidates x 48 x 40),
NAME.hits.f32 (candidates x 99, the trees' features), NAME.hits.ms.u32 (their times),
NAME.truth.txt and, for the report, NAME.tree-events.txt (the trees through the whole detection).
LIST is net_corpus.py's corpus.txt.
"""
import os, sys, time
from multiprocessing import Pool

import numpy as np
import torch
from torch import nn

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fit_hit_model as trees  # noqa: E402
import hit_net_table as table  # noqa: E402

PATCH = table.BANDS * table.FRAMES
CLASSES = ["KD", "SD", "HH", "RD", "CY", "TT"]
KEY_CLASS = trees.KEY_CLASS
# The hat's kind by GM key (closed, pedal, open) and the tom's (high, mid, low).
HAT_KIND = {42: 0, 44: 1, 46: 2}
TOM_KIND = {48: 0, 50: 0, 45: 1, 47: 1, 41: 2, 43: 2}
# Training: Adam over shuffled batches of 32 (Debian's torch has a generic BLAS: small batches ran
# the fastest per candidate, 470/s against 140/s at 256), with a cosine decay over a few epochs.
# Rare classes count more: a class's positives weigh sqrt(negatives / positives), at most
# MAX_POSITIVE_WEIGHT.
EPOCHS = int(os.environ.get("HIT_NET_EPOCHS", "3"))
BATCH, LEARNING_RATE, WEIGHT_DECAY, MAX_POSITIVE_WEIGHT = 32, 1e-3, 1e-5, 6.0
SEED = 44
# HIT_NET_AUGMENT=1 alters every batch as a kit that was not rendered would: a shift of up to two
# bands (a ninth of an octave each: the kit tuned up to 2.7 semitones off), a level of +-6 dB, and
# a tilt of +-6 dB across the bands (a brighter or darker room or microphone). HIT_NET_AUGMENT=2
# levels and tilts without the shift.
AUGMENT = int(os.environ.get("HIT_NET_AUGMENT", "0"))
MAX_SHIFT, MAX_LEVEL_DB, MAX_TILT_DB, FLOOR_DB = 2, 6.0, 6.0, 80.0
# The nets of the folds and of all kits train side by side, one thread each: on the shared 8 cores
# more threads per net made each slower, not faster.
THREADS = 1
# Every batch allocates fresh tensors of a few MB; glibc maps and unmaps them each time unless its
# thresholds are raised (2.5 times faster here).
MALLOC = "glibc.malloc.mmap_threshold=2000000000:glibc.malloc.trim_threshold=2000000000"

# The goals, as means over left-out kits.
CLASS_GOALS = [0.95, 0.90, 0.90, 0.80, 0.80, 0.80]
WORST_KIT_GOAL, HAT_KIND_GOAL, ONSET_GOAL, MIX_HH_GOAL, MIX_PHANTOM_GOAL = 0.65, 0.90, 1.02, 0.75, 0.05


match_pairs = trees.match_pairs


def unique_times(times, within):
    out = []
    for t in sorted(times):
        if not out or t - out[-1] >= within:
            out.append(t)
    return out


def read_corpus(path):
    """wav stem -> (kit, variant, group, wav path)."""
    out = {}
    for line in open(path):
        f = line.split()
        if len(f) >= 7:
            out[os.path.basename(f[0])[:-4]] = (f[2], f[4], int(f[6]), f[0])
    return out


class File:
    pass


def load(folder, corpus, features=False):
    files = []
    for line in open(os.path.join(folder, "index.txt")):
        if not line.strip():
            continue
        name, _ = line.split()
        base = os.path.join(folder, name)
        f = File()
        f.name = name
        f.kit, f.variant, f.group, f.wav = corpus[name]
        f.ms = np.fromfile(base + ".hits.ms.u32", dtype=np.uint32).astype(np.float64)
        n = len(f.ms)
        f.patches = np.fromfile(base + ".patches.f32", dtype=np.float32).reshape(n, PATCH).astype(np.float16)
        if features:
            f.features = np.fromfile(base + ".hits.f32", dtype=np.float32).reshape(n, trees.FEATURES)
        lines = open(base + ".truth.txt").read().split("\n")[1:]
        f.truth = [(float(l.split()[0]), int(l.split()[1])) for l in lines if l.strip()]
        f.labels = np.zeros((n, len(CLASSES)), dtype=np.float32)
        f.hat_kind = np.full(n, -1, dtype=np.int64)
        f.tom_kind = np.full(n, -1, dtype=np.int64)
        f.true_count = np.zeros(len(CLASSES), dtype=np.int64)
        for c in range(len(CLASSES)):
            by_time = {}
            for t, k in f.truth:
                if KEY_CLASS.get(k) == c:
                    by_time.setdefault(round(t, 0), k)
            times = sorted(by_time)
            f.true_count[c] = len(times)
            for i, j in match_pairs(times, list(f.ms)):
                f.labels[j, c] = 1.0
                if c == 2:
                    f.hat_kind[j] = HAT_KIND[by_time[times[i]]]
                elif c == 5:
                    f.tom_kind[j] = TOM_KIND[by_time[times[i]]]
        files.append(f)
    return files


def stack(files):
    return (np.concatenate([f.patches for f in files]), np.concatenate([f.labels for f in files]),
            np.concatenate([f.hat_kind for f in files]), np.concatenate([f.tom_kind for f in files]))


def predict(model, patches, batch=256):
    model.eval()
    out = []
    with torch.no_grad():
        for a in range(0, len(patches), batch):
            x = torch.from_numpy(patches[a:a + batch].astype(np.float32)).view(-1, table.BANDS, table.FRAMES)
            out.append(model(x).numpy())
    return np.concatenate(out) if out else np.zeros((0, table.OUTPUTS), dtype=np.float32)


def best_decisions(logits, labels, true_counts):
    """Per class, the logit threshold of the highest F on the training candidates (true hits with
    no candidate count as missed)."""
    decisions = []
    for c in range(len(CLASSES)):
        order = np.argsort(-logits[:, c])
        hits = np.cumsum(labels[order, c])
        named = np.arange(1, len(order) + 1)
        f = 2 * hits / (named + max(true_counts[c], 1))
        k = int(np.argmax(f))
        decisions.append(float((logits[order[k], c] + logits[order[min(k + 1, len(order) - 1)], c]) / 2))
    return decisions


def open_bias(logits, hat):
    """What the open hat's logit needs added so that, on the training candidates, closed and pedal
    hats written closed and open ones written open are right equally often at their best: the
    kinds train with open hats one in five, and a bare argmax writes too few of them open."""
    known = hat >= 0
    kinds, truth = logits[known, 6:9], hat[known]
    is_open = truth == 2
    best, best_score = 0.0, -1.0
    for b in np.arange(-3.0, 3.01, 0.1):
        written_open = kinds[:, 2] + b > np.maximum(kinds[:, 0], kinds[:, 1])
        score = min(np.mean(~written_open[~is_open]) if (~is_open).any() else 1.0,
                    np.mean(written_open[is_open]) if is_open.any() else 1.0)
        if score > best_score + 1e-9:
            best, best_score = float(b), score
    return best


# open_bias balances closed and open hats on the kits a net trained on; on kits it never heard it
# writes too few open. With the kits left out by group (bench-hit-net-folds, the shipped 20-epoch
# nets, net and trees through the whole detection), closed and pedal hats written closed / open
# hats written open were .960 / .886 on stems and .961 / .833 in mixes with no margin, .946 / .900
# and .943 / .851 with 1, .940 / .904 and .937 / .869 with this, .937 / .906 and .933 / .872 with 1.5.
UNHEARD_OPEN_BIAS = 1.25


def set_open_bias(model, logits, hat):
    b = open_bias(logits, hat) + UNHEARD_OPEN_BIAS
    with torch.no_grad():
        model.layers[-1].bias[8] += b
    return b


def augment(x, rng):
    """x: batch x bands x frames of 0..1 (dB over the recording's floor, over 80)."""
    n = len(x)
    out = np.empty_like(x)
    shifts = rng.integers(-MAX_SHIFT, MAX_SHIFT + 1, n) if AUGMENT == 1 else np.zeros(n, dtype=int)
    for i, s in enumerate(shifts):
        if s > 0:
            out[i, s:], out[i, :s] = x[i, :-s], x[i, :1]
        elif s < 0:
            out[i, :s], out[i, s:] = x[i, -s:], x[i, -1:]
        else:
            out[i] = x[i]
    bands = np.linspace(-0.5, 0.5, x.shape[1], dtype=np.float32)
    level = rng.uniform(-MAX_LEVEL_DB, MAX_LEVEL_DB, n).astype(np.float32)
    tilt = rng.uniform(-MAX_TILT_DB, MAX_TILT_DB, n).astype(np.float32)
    db = (level[:, None] + tilt[:, None] * bands[None, :]) / FLOOR_DB
    # The floor stays the floor: a louder kit does not lift a room's silence.
    return np.where(out > 0, np.clip(out + db[:, :, None], 0.0, 1.0), 0.0).astype(np.float32)


def train(files, tag=""):
    torch.set_num_threads(THREADS)
    torch.manual_seed(SEED)
    np.random.seed(SEED)
    X, Y, hat, tom = stack(files)
    model = table.HitNet()
    positives = Y.sum(axis=0)
    weight = np.minimum(np.sqrt((len(Y) - positives) / np.maximum(positives, 1)), MAX_POSITIVE_WEIGHT)
    bce = nn.BCEWithLogitsLoss(pos_weight=torch.tensor(weight, dtype=torch.float32))
    ce = nn.CrossEntropyLoss(ignore_index=-1, reduction="sum")
    opt = torch.optim.Adam(model.parameters(), lr=LEARNING_RATE, weight_decay=WEIGHT_DECAY)
    sched = torch.optim.lr_scheduler.CosineAnnealingLR(opt, T_max=EPOCHS * ((len(Y) + BATCH - 1) // BATCH))
    rng = np.random.default_rng(SEED)
    Yt, hat_t, tom_t = torch.from_numpy(Y), torch.from_numpy(hat), torch.from_numpy(tom)
    t0 = time.time()
    for epoch in range(EPOCHS):
        model.train()
        order = rng.permutation(len(Y))
        total = 0.0
        for a in range(0, len(order), BATCH):
            idx = np.sort(order[a:a + BATCH])
            xb = X[idx].astype(np.float32).reshape(-1, table.BANDS, table.FRAMES)
            if AUGMENT:
                xb = augment(xb, rng)
            x = torch.from_numpy(xb)
            ti = torch.from_numpy(idx)
            out = model(x)
            loss = bce(out[:, :6], Yt[ti])
            kinds = ce(out[:, 6:9], hat_t[ti]) + ce(out[:, 9:12], tom_t[ti])
            loss = loss + kinds / len(idx)
            opt.zero_grad()
            loss.backward()
            opt.step()
            sched.step()
            total += float(loss) * len(idx)
        print(f"hit net{tag}: epoch {epoch + 1}/{EPOCHS} loss {total / len(Y):.4f} ({time.time() - t0:.0f} s)",
              file=sys.stderr, flush=True)
    true_counts = sum(f.true_count for f in files)
    logits = predict(model, X)
    b = set_open_bias(model, logits, hat)
    logits[:, 8] += b
    print(f"hit net{tag}: open hat bias {b:+.1f}", file=sys.stderr, flush=True)
    decisions = best_decisions(logits, Y, true_counts)
    return model, decisions


def save(model, decisions, base):
    torch.save({"state": model.state_dict(), "decisions": decisions}, base + ".pt")
    table.write_table(model, decisions, base + ".table")


def restore(base):
    saved = torch.load(base + ".pt")
    model = table.HitNet()
    model.load_state_dict(saved["state"])
    return model, saved["decisions"]


# ---- the report ----------------------------------------------------------------------------------

class Score:
    def __init__(self):
        self.true = np.zeros(len(CLASSES))
        self.named = np.zeros(len(CLASSES))
        self.hit = np.zeros(len(CLASSES))
        self.onset = np.zeros(3)  # true, detected, matched
        self.aubio = np.zeros(3)
        self.kind = np.zeros(4)  # closed+pedal found, written closed; open found, written open
        self.tom = np.zeros(2)  # toms found, written as the right one of high, mid and low
        self.phantom = np.zeros(2)  # hits named, of them with no true hit of any piece near

    def add(self, o):
        for k in vars(self):
            setattr(self, k, getattr(self, k) + getattr(o, k))

    def f(self, c):
        return 2 * self.hit[c] / max(self.true[c] + self.named[c], 1)

    def p(self, c):
        return self.hit[c] / max(self.named[c], 1)

    def r(self, c):
        return self.hit[c] / max(self.true[c], 1)


def onset_f(s):
    return 2 * s[2] / max(s[0] + s[1], 1)


def score_named(f, named_times, aubio, kinds=None, tom_kinds=None):
    """Score of one file from per-class detected times; kinds, when given, maps a hat detection's
    time to its written kind (0 closed, 1 pedal, 2 open), tom_kinds a tom's (0 high, 1 mid, 2 low)."""
    s = Score()
    truth_all = unique_times([t for t, k in f.truth if k in KEY_CLASS], 10)
    for c in range(len(CLASSES)):
        times = unique_times([t for t, k in f.truth if KEY_CLASS.get(k) == c], 1)
        det = unique_times(named_times[c], 1)
        s.true[c], s.named[c] = len(times), len(det)
        s.hit[c] = len(match_pairs(times, det))
    det_all = unique_times([t for c in range(len(CLASSES)) for t in named_times[c]], 1)
    s.onset[:] = (len(truth_all), len(det_all), len(match_pairs(truth_all, det_all)))
    s.aubio[:] = (len(truth_all), len(aubio), len(match_pairs(truth_all, aubio)))
    s.phantom[:] = (len(det_all), sum(1 for d in det_all if not truth_all or min(abs(d - t) for t in truth_all) > 50))
    if kinds is not None:
        hats = sorted((t, k) for t, k in f.truth if k in HAT_KIND)
        det = sorted(kinds)
        for i, j in match_pairs([t for t, _ in hats], det):
            written = kinds[det[j]]
            if hats[i][1] == 46:
                s.kind[2] += 1
                s.kind[3] += written == 2
            else:
                s.kind[0] += 1
                s.kind[1] += written != 2
    if tom_kinds is not None:
        toms = sorted((t, k) for t, k in f.truth if k in TOM_KIND)
        det = sorted(tom_kinds)
        for i, j in match_pairs([t for t, _ in toms], det):
            s.tom[0] += 1
            s.tom[1] += tom_kinds[det[j]] == TOM_KIND[toms[i][1]]
    return s


def aubio_onsets(f):
    path = f.wav[:-4] + ".aubio-onsets.txt"
    return [float(v) * 1000 for v in open(path).read().split()] if os.path.exists(path) else []


def net_score(f, logits, decisions):
    named = logits[:, :6] > np.array(decisions)[None, :]
    times = [list(f.ms[named[:, c]]) for c in range(len(CLASSES))]
    kinds = {f.ms[j]: int(np.argmax(logits[j, 6:9])) for j in np.nonzero(named[:, 2])[0]}
    toms = {f.ms[j]: int(np.argmax(logits[j, 9:12])) for j in np.nonzero(named[:, 5])[0]}
    return score_named(f, times, aubio_onsets(f), kinds, toms)


def sum_score(f, logits, decisions, logodds):
    """Net and trees together: a class sounds where the net's margin and the trees' log-odds add
    up above 0; hat and tom kinds from the net."""
    margins = logits[:, :6] - np.array(decisions)[None, :] + logodds
    named = margins > 0
    times = [list(f.ms[named[:, c]]) for c in range(len(CLASSES))]
    kinds = {f.ms[j]: int(np.argmax(logits[j, 6:9])) for j in np.nonzero(named[:, 2])[0]}
    toms = {f.ms[j]: int(np.argmax(logits[j, 9:12])) for j in np.nonzero(named[:, 5])[0]}
    return score_named(f, times, aubio_onsets(f), kinds, toms)


def tree_score(f, logodds):
    named = logodds > 0
    return score_named(f, [list(f.ms[named[:, c]]) for c in range(len(CLASSES))], aubio_onsets(f))


# score_core::DrumKitPiece: kick, snare, closed hat, open hat, pedal hat, ride, crash, low, mid, high tom.
PIECE_CLASS = [0, 1, 2, 2, 2, 3, 4, 5, 5, 5]
PIECE_HAT_KIND = {2: 0, 3: 2, 4: 1}
PIECE_TOM_KIND = {9: 0, 8: 1, 7: 2}


def detector_score(f, events_path):
    times = [[] for _ in CLASSES]
    kinds, toms = {}, {}
    for line in open(events_path):
        ms, piece, _ = line.split()
        ms, piece = float(ms), int(piece)
        times[PIECE_CLASS[piece]].append(ms)
        if piece in PIECE_HAT_KIND:
            kinds[ms] = PIECE_HAT_KIND[piece]
        if piece in PIECE_TOM_KIND:
            toms[ms] = PIECE_TOM_KIND[piece]
    return score_named(f, times, aubio_onsets(f), kinds, toms)


def load_tree_model(path):
    with open(path) as f:
        words = f.read().split("\n")
    depth = int(words[0].split()[1])
    assert depth == trees.DEPTH
    model, at = [], 1
    for _ in range(len(CLASSES)):
        head = words[at].split()
        base = float(head[2])
        splits = [(int(p.split(":")[0]), float(p.split(":")[1])) for p in words[at + 1].split()]
        leaves = [float(v) for v in words[at + 2].split()]
        model.append((base, splits, leaves))
        at += 3
    return model


def print_table(title, by_kit, kind_line=True, mix=False):
    print(f"\n{title}")
    head = f"{'left-out kit':26s} g"
    for c in CLASSES:
        head += f" | {c} {'P':>5s} {'R':>5s} {'F':>5s}"
    print(head + f" | onset F flux F | closed open | tom kind")
    means = {}
    kinds_of = {}
    for who in ("net", "trees", "net + trees", "net detection", "tree detection", "net + trees detection",
                "trees + net kinds detection"):
        rows = [(kit, g, s[who]) for (kit, g), s in sorted(by_kit.items()) if who in s]
        if not rows:
            continue
        print(f"-- {who}")
        sums, counts, worst, worst_kit = np.zeros(6), np.zeros(6), np.ones(6), [""] * 6
        onset = aubio = 0.0
        kind_all = np.zeros(4)
        tom_all = np.zeros(2)
        phantom = np.zeros(2)
        for kit, g, s in rows:
            line = f"{kit[:26]:26s} {g}"
            for c in range(6):
                if s.true[c] == 0:
                    line += f" |    {s.p(c):5.3f} {'-':>5s} {'-':>5s}"
                    continue
                line += f" |    {s.p(c):5.3f} {s.r(c):5.3f} {s.f(c):5.3f}"
                sums[c] += s.f(c)
                counts[c] += 1
                if s.f(c) < worst[c]:
                    worst[c], worst_kit[c] = s.f(c), kit
            closed = s.kind[1] / s.kind[0] if s.kind[0] else float("nan")
            opened = s.kind[3] / s.kind[2] if s.kind[2] else float("nan")
            tom = s.tom[1] / s.tom[0] if s.tom[0] else float("nan")
            print(line + f" |   {onset_f(s.onset):5.3f}  {onset_f(s.aubio):5.3f} | {closed:6.3f} {opened:5.3f} | {tom:5.3f}")
            onset += onset_f(s.onset)
            aubio += onset_f(s.aubio)
            kind_all += s.kind
            tom_all += s.tom
            phantom += s.phantom
        mean = sums / np.maximum(counts, 1)
        means[who] = mean
        n = len(rows)
        line = f"{'mean (goal)':28s}"
        for c in range(6):
            line += f" |    {mean[c]:5.3f} ({CLASS_GOALS[c]:4.2f})     "
        closed = kind_all[1] / kind_all[0] if kind_all[0] else float("nan")  # nan: no kinds named
        opened = kind_all[3] / kind_all[2] if kind_all[2] else float("nan")
        ratio = onset / max(aubio, 1e-9)
        tom = tom_all[1] / tom_all[0] if tom_all[0] else float("nan")
        print(line + f" | {onset / n:5.3f} {aubio / n:5.3f} = {ratio:4.2f}x (goal {ONSET_GOAL:.2f}x)"
              f" | {closed:5.3f} {opened:5.3f} (goal {HAT_KIND_GOAL:.2f}) | {tom:5.3f}")
        kinds_of[who] = (closed, opened, tom)
        line = f"{'worst kit (goal ' + format(WORST_KIT_GOAL, '.2f') + ')':28s}"
        for c in range(6):
            line += f" |    {worst[c]:5.3f} {worst_kit[c][:14]:14s}"
        print(line)
        if mix:
            print(f"{'':28s} full mix: HH {mean[2]:5.3f} (goal {MIX_HH_GOAL:.2f}), hits with no piece playing "
                  f"{phantom[1] / max(phantom[0], 1) * 100:4.1f} % (goal <= {MIX_PHANTOM_GOAL * 100:.0f} %)")
    means.update({(who, "kinds"): k for who, k in kinds_of.items()})
    return means


def report(folder, corpus, nets_dir, trees_dir):
    files = load(folder, corpus, features=True)
    groups = sorted(set(f.group for f in files))
    tables = {"stem": {}, "mix": {}}
    for g in groups:
        model, decisions = restore(os.path.join(nets_dir, f"g{g}"))
        tree_path = os.path.join(trees_dir, f"g{g}.model")
        tree_model = load_tree_model(tree_path) if os.path.exists(tree_path) else None
        mine = [f for f in files if f.group == g]
        ends = np.cumsum([len(f.ms) for f in mine])[:-1]
        logits = np.split(predict(model, np.concatenate([f.patches for f in mine])), ends)
        logodds = np.split(trees.predict(tree_model, np.concatenate([f.features for f in mine])), ends) \
            if tree_model is not None else [None] * len(mine)
        for f, net_out, tree_out in zip(mine, logits, logodds):
            s = tables[f.variant].setdefault((f.kit, g), {})
            s.setdefault("net", Score()).add(net_score(f, net_out, decisions))
            if tree_out is not None:
                s.setdefault("trees", Score()).add(tree_score(f, tree_out))
                s.setdefault("net + trees", Score()).add(sum_score(f, net_out, decisions, tree_out))
            for who, suffix in (("net detection", ".net-events.txt"), ("tree detection", ".tree-events.txt"),
                                ("net + trees detection", ".both-events.txt"),
                                ("trees + net kinds detection", ".kinds-events.txt")):
                events = os.path.join(folder, f.name + suffix)
                if os.path.exists(events):
                    s.setdefault(who, Score()).add(detector_score(f, events))
    kits = {}
    for f in files:
        kits.setdefault(f.group, set()).add(f.kit)
    print(f"hit net corpus: {len(files)} files, {sum(len(f.ms) for f in files)} candidates; kits per group "
          + ", ".join(f"{g}: {len(kits[g])}" for g in groups))
    print("each kit scored by the models trained without its group, ±50 ms; 'net' and 'trees' name the same"
          " candidates (the net's pickers), '... detection' is that model through the whole detection;"
          " closed = closed and pedal hats found and written closed or pedal, open = open hats written open")
    stems = print_table("drum stems", tables["stem"])
    mixes = print_table("full mixes (drums under bass, keys and guitar)", tables["mix"], mix=True)
    verdict = []
    for name, means in (("stems", stems), ("mixes", mixes)):
        for net, tree in (("net", "trees"), ("net + trees", "trees"), ("net detection", "tree detection"),
                          ("net + trees detection", "tree detection")):
            if net in means and tree in means:
                worse = [CLASSES[c] for c in range(6) if means[net][c] <= means[tree][c]]
                verdict.append(f"{name}: {net} beats {tree} on " + (
                    "every class mean" if not worse else "all class means but " + ", ".join(worse)))
        mine, theirs = means.get(("trees + net kinds detection", "kinds")), means.get(("tree detection", "kinds"))
        if mine and theirs:
            verdict.append(f"{name}: hat and tom kinds, trees with the net's kinds against the trees alone: closed "
                           f"{theirs[0]:.3f} -> {mine[0]:.3f}, open {theirs[1]:.3f} -> {mine[1]:.3f}, "
                           f"tom {theirs[2]:.3f} -> {mine[2]:.3f}")
    print("\n" + "\n".join(verdict))
    wins = all(means[net][c] > means[tree][c] for means in (stems, mixes)
               for net, tree in (("net", "trees"), ("net detection", "tree detection"))
               if net in means and tree in means for c in range(6))
    # The analysis asks the net for the kinds only (onset_core::NetRole::Kinds): it ships when its kinds
    # beat the trees' on stems and on mixes, a hat's kind as the mean of closed written closed and
    # open written open.
    def kinds_win(means):
        mine, theirs = means.get(("trees + net kinds detection", "kinds")), means.get(("tree detection", "kinds"))
        return bool(mine and theirs) and (mine[0] + mine[1]) / 2 > (theirs[0] + theirs[1]) / 2 and mine[2] > theirs[2]
    kinds = kinds_win(stems) and kinds_win(mixes)
    # Net and trees together (onset_core::NetRole::WithTrees) ship when they beat the trees alone on
    # every class mean through the whole detection, stems and mixes, their kinds too.
    both = all("net + trees detection" in m and ("tree detection" not in m or all(
        m["net + trees detection"][c] > m["tree detection"][c] for c in range(6))) for m in (stems, mixes))
    if wins and "trees" in stems:
        print("the nets beat the trees on every class: NetRole::Pieces may become the analysis' default")
    with open(os.path.join(nets_dir, "verdict.txt"), "w") as out:
        out.write("with-trees\n" if both and kinds else "kinds\n" if kinds else "loses\n")
    return stems, mixes


def manifest(files, corpus_path, path, seconds):
    kits = {}
    for f in files:
        kits.setdefault((f.group, f.kit), [0, 0])
        kits[(f.group, f.kit)][0] += 1
        kits[(f.group, f.kit)][1] += len(f.ms)
    lines = ["# The hit net's corpus: bench-hit-net-folds (bench/analysis/net_tables.cpp) rendered by net_corpus.py,",
             "# trained by train_hit_net.py --all, shipped by --ship. group kit files candidates",
             f"files {len(files)} candidates {sum(len(f.ms) for f in files)} epochs {EPOCHS} seed {SEED}"
             f" augment {int(AUGMENT)}"
             f" training_seconds {seconds:.0f}"]
    lines += [f"{g} {kit} {n} {c}" for (g, kit), (n, c) in sorted(kits.items())]
    with open(path, "w") as out:
        out.write("\n".join(lines) + "\n")


FILES = []  # the workers' view of the corpus, inherited when they fork


def train_job(job):
    group, base = job
    files = FILES
    t0 = time.time()
    model, decisions = train([f for f in files if f.group != group] if group else files,
                             f" without group {group}" if group else " on every kit")
    save(model, decisions, base)
    print(f"hit net{' without group ' + str(group) if group else ' on every kit'}: {time.time() - t0:.0f} s,"
          " decisions " + " ".join(f"{d:.2f}" for d in decisions), file=sys.stderr, flush=True)
    return time.time() - t0


def main():
    if "GLIBC_TUNABLES" not in os.environ:
        os.execve(sys.executable, [sys.executable] + sys.argv, dict(os.environ, GLIBC_TUNABLES=MALLOC))
    torch.set_num_threads(THREADS)
    torch.use_deterministic_algorithms(True)
    folder = sys.argv[1]
    corpus_path = sys.argv[sys.argv.index("--corpus") + 1]
    corpus = read_corpus(corpus_path)
    if "--report" in sys.argv:
        at = sys.argv.index("--report")
        report(folder, corpus, sys.argv[at + 1], sys.argv[at + 2])
        return
    if "--ship" in sys.argv:
        at = sys.argv.index("--ship")
        verdict = open(os.path.join(sys.argv[at + 2], "verdict.txt")).read().strip()
        if verdict not in ("kinds", "with-trees"):
            print("hit net: not shipped, the left-out nets' hat and tom kinds do not beat the trees'", file=sys.stderr)
            return
        ship(sys.argv[at + 1], sys.argv[at + 3])
        return
    files = load(folder, corpus)
    if "--calibrate" in sys.argv:
        # Nets trained before the open hat's bias existed get it from their own training kits.
        for base in sys.argv[sys.argv.index("--calibrate") + 1:]:
            group = int(os.path.basename(base)[1:]) if os.path.basename(base).startswith("g") else 0
            mine = [f for f in files if f.group != group] if group else files
            model, decisions = restore(base)
            X, _, hat, _ = stack(mine)
            b = set_open_bias(model, predict(model, X), hat)
            save(model, decisions, base)
            if os.path.exists(base + ".manifest.txt"):
                with open(base + ".manifest.txt", "a") as m:
                    m.write(f"# --calibrate added {b:+.2f} to the open hat's bias (UNHEARD_OPEN_BIAS {UNHEARD_OPEN_BIAS})\n")
            print(f"hit net {base}: open hat bias {b:+.2f}", file=sys.stderr, flush=True)
        return
    print(f"hit net: {len(files)} files, {sum(len(f.ms) for f in files)} candidates", file=sys.stderr, flush=True)
    jobs = []
    if "--folds" in sys.argv:
        out = sys.argv[sys.argv.index("--folds") + 1]
        os.makedirs(out, exist_ok=True)
        jobs += [(g, os.path.join(out, f"g{g}")) for g in sorted(set(f.group for f in files))]
    if "--all" in sys.argv:
        # The net of every kit trains beside the folds' and ships only once they have won.
        out = sys.argv[sys.argv.index("--all") + 1]
        os.makedirs(out, exist_ok=True)
        jobs.append((0, os.path.join(out, "all")))
    FILES.extend(files)
    with Pool(len(jobs)) as pool:
        seconds = pool.map(train_job, jobs)
    print(f"hit net: trained {len(jobs)} nets side by side in {max(seconds):.0f} s", file=sys.stderr)
    if "--all" in sys.argv:
        manifest(files, corpus_path, os.path.join(out, "all.manifest.txt"), seconds[-1])


def ship(out, path):
    """The net of every kit as the table the build embeds, its parity file and manifest beside it."""
    model, decisions = restore(os.path.join(out, "all"))
    base = path[:-len(".table")]
    table.write_table(model, decisions, path)
    table.write_parity(model, base + ".parity")
    with open(os.path.join(out, "all.manifest.txt")) as src, open(base + ".manifest.txt", "w") as dst:
        dst.write(src.read())


if __name__ == "__main__":
    main()
