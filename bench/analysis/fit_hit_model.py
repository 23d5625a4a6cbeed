#!/usr/bin/python3
"""Fits the drum hit model: boosted decision trees, one set per class (kick, snare, hi-hat, ride,
crash, tom), on the onset candidates bench-analysis wrote into the hits folder of its --dir (bench-side,
not shipped). `bench-analysis --dump-hits DIR` writes the same files for the hit net, from its more
permissive pickers, with NAME.patches.f32 beside.

Each candidate's label for a class is whether a true hit of that class is matched to it (one to
one, nearest first, within 50 ms, as the benchmark scores). Fitting is plain gradient boosting of
the log-loss with fixed-depth trees on quantile bins, deterministic, numpy only; the model is the
mean of three such fits (see SEEDS).

  fit_hit_model.py DIR --folds OUT     one model per recorded kit, fitted without that kit
                                       (OUT/KIT.model), for the leave-one-kit-out table
  fit_hit_model.py DIR --table FILE    the model of all kits as the C++ table the analysis builds in
                                       (--net-corpus: DIR is the hit net's, which the net and the
                                       trees decide on together)

DIR holds index.txt ("name kit" lines; kit "-" for material that is never left out) and per name
NAME.hits.f32 (candidates x features), NAME.hits.ms.u32 (their times) and NAME.truth.txt.
"""
import os, sys
from multiprocessing import Pool

import numpy as np

FEATURES = 99
CLASSES = ["kick", "snare", "hat", "ride", "crash", "tom"]
# GM key -> class (as the benchmark scores; keys of no scored piece are left out).
KEY_CLASS = {35: 0, 36: 0, 37: 1, 38: 1, 40: 1, 42: 2, 44: 2, 46: 2, 51: 3, 53: 3, 59: 3, 49: 4, 52: 4, 55: 4,
             57: 4, 41: 5, 43: 5, 45: 5, 47: 5, 48: 5, 50: 5}
# Boosting: trees of depth 5, each fitted on a fixed random quarter of the candidates (faster, and
# less bent to one kit's quirks). Depth 5 and 120 trees scored the left-out kits best of depth 3, 4
# and 5 with 90 to 200 trees (mean class F, most of all on cymbals and toms).
DEPTH, TREES, RATE, L2, BINS, MIN_HESSIAN, SUBSAMPLE = 5, 120, 0.15, 1.0, 48, 2.0, 0.25
# The model is the mean of three such fits on different random quarters: one fit's class F on a
# left-out kit swung by up to 0.4 (a short crash) when 2 % of the material changed; the mean of
# three holds steadier.
SEEDS = (7, 11, 13)
NO_SPLIT = float(np.finfo(np.float32).max)
UNUSED = [int(v) for v in os.environ.get("HIT_UNUSED", "").split(",") if v]
# The rarer a class among the candidates, the more its hits count: cymbals and hats twice, snares
# one and a half, toms (one candidate in fifteen, the easiest to take for a kick) five times: at
# three, a low tom struck alone was still named kick.
POSITIVE_WEIGHTS = [float(v) for v in os.environ.get("HIT_WEIGHTS", "1,1.5,2,2,2,5").split(",")]


def match_pairs(truth, det, window=50.0):
    """(truth index, det index) matched one to one, nearest pairs first."""
    pairs = []
    j0 = 0
    for i, t in enumerate(truth):
        while j0 < len(det) and det[j0] < t - window:
            j0 += 1
        j = j0
        while j < len(det) and det[j] <= t + window:
            pairs.append((abs(det[j] - t), i, j))
            j += 1
    pairs.sort()
    used_t, used_d, out = set(), set(), []
    for _, i, j in pairs:
        if i not in used_t and j not in used_d:
            used_t.add(i)
            used_d.add(j)
            out.append((i, j))
    return out


def match(truth, det, window=50.0):
    """Indices of det matched one to one to truth, nearest pairs first."""
    return {j for _, j in match_pairs(truth, det, window)}


def load(folder):
    rows = []
    for line in open(os.path.join(folder, "index.txt")):
        if not line.strip():
            continue
        name, kit = line.split()
        base = os.path.join(folder, name)
        X = np.fromfile(base + ".hits.f32", dtype=np.float32).reshape(-1, FEATURES)
        ms = np.fromfile(base + ".hits.ms.u32", dtype=np.uint32).astype(np.float64)
        lines = open(base + ".truth.txt").read().split("\n")[1:]
        truth = [(float(l.split()[0]), int(l.split()[1])) for l in lines if l.strip()]
        Y = np.zeros((len(ms), len(CLASSES)), dtype=np.float64)
        for c in range(len(CLASSES)):
            times = sorted(set(round(t, 0) for t, k in truth if KEY_CLASS.get(k) == c))
            for j in match(times, list(ms)):
                Y[j, c] = 1.0
        rows.append((kit, X, Y))
    return rows


def bin_edges(X):
    edges = []
    for f in range(X.shape[1]):
        q = np.quantile(X[:, f], np.linspace(0, 1, BINS + 1)[1:-1]).astype(np.float32)
        edges.append(np.unique(q))
    return edges


def binned(X, edges):
    return np.stack([np.searchsorted(edges[f], X[:, f], side="left") for f in range(X.shape[1])], axis=1).astype(
        np.int32)


def fit_class(Xb_all, edges, y_all, positive_weight=1.0, seed=7):
    rng = np.random.default_rng(seed)
    n_all, F = Xb_all.shape
    p0 = min(max(y_all.mean(), 1e-3), 1 - 1e-3)
    base = float(np.log(p0 / (1 - p0)))
    score_all = np.full(n_all, base)
    nodes, leaves = 2 ** DEPTH - 1, 2 ** DEPTH
    offsets = (np.arange(F) * BINS)[None, :]
    all_splits, all_leaves = [], []
    for _ in range(TREES):
        rows = np.sort(rng.choice(n_all, size=max(int(n_all * SUBSAMPLE), 1), replace=False))
        Xb, y, score = Xb_all[rows], y_all[rows], score_all[rows]
        n = len(rows)
        p = 1.0 / (1.0 + np.exp(-score))
        weight = 1.0 + (positive_weight - 1.0) * y
        g, h = (p - y) * weight, p * (1 - p) * weight
        node = np.zeros(n, dtype=np.int64)
        splits = []
        for d in range(DEPTH):
            first, count = 2 ** d - 1, 2 ** d
            local = node - first
            idx = (local[:, None] * (F * BINS) + offsets + Xb).ravel()
            size = count * F * BINS
            G = np.bincount(idx, weights=np.repeat(g, F), minlength=size).reshape(count, F, BINS)
            H = np.bincount(idx, weights=np.repeat(h, F), minlength=size).reshape(count, F, BINS)
            GL, HL = np.cumsum(G, axis=2), np.cumsum(H, axis=2)
            Gt, Ht = GL[:, :, -1:], HL[:, :, -1:]
            GR, HR = Gt - GL, Ht - HL
            gain = GL ** 2 / (HL + L2) + GR ** 2 / (HR + L2) - Gt ** 2 / (Ht + L2)
            gain[(HL < MIN_HESSIAN) | (HR < MIN_HESSIAN)] = -1.0
            for f in range(F):  # a bin past the last edge splits nothing
                gain[:, f, len(edges[f]):] = -1.0
            go_right = np.zeros(n, dtype=bool)
            for k in range(count):
                best = int(np.argmax(gain[k]))
                f, b = divmod(best, BINS)
                if gain[k, f, b] <= 1e-9:
                    splits.append((0, NO_SPLIT, BINS))
                    continue
                splits.append((f, float(edges[f][b]), b))
                here = local == k
                go_right |= here & (Xb[:, f] > b)
            node = 2 * node + 1 + go_right
        leaf = node - nodes
        Gl = np.bincount(leaf, weights=g, minlength=leaves)
        Hl = np.bincount(leaf, weights=h, minlength=leaves)
        values = (-RATE * Gl / (Hl + L2)).astype(np.float32)
        score_all += values[leaf_of(Xb_all, splits)]
        all_splits += splits
        all_leaves += [float(v) for v in values]
    return base, all_splits, all_leaves


def leaf_of(Xb, splits, edges=None):
    """The leaf each binned row reaches (a split's bin index stands in for its threshold)."""
    node = np.zeros(len(Xb), dtype=np.int64)
    for _ in range(DEPTH):
        f = np.array([s[0] for s in splits])[node]
        b = np.array([s[2] if len(s) > 2 else BINS for s in splits])[node]
        node = 2 * node + 1 + (Xb[np.arange(len(Xb)), f] > b)
    return node - (2 ** DEPTH - 1)


def fit_seed(rows, seed):
    X = np.concatenate([r[1] for r in rows]).astype(np.float32)
    X[:, UNUSED] = 0.0
    Y = np.concatenate([r[2] for r in rows])
    X = np.nan_to_num(X, nan=0.0)
    edges = bin_edges(X)
    Xb = binned(X, edges)
    return [fit_class(Xb, edges, Y[:, c], POSITIVE_WEIGHTS[c], seed) for c in range(len(CLASSES))]


def mean_model(fits):
    """One model whose score is the mean of the fits' scores: their trees one after another, each
    leaf divided by their number (the bases are equal, fitted on the same rows)."""
    model = []
    for c in range(len(CLASSES)):
        base = fits[0][c][0]
        splits = sum((f[c][1] for f in fits), [])
        leaves = [v / len(fits) for f in fits for v in f[c][2]]
        model.append((base, splits, leaves))
    return model


def fit(rows, pool=None):
    jobs = [(rows, seed) for seed in SEEDS]
    fits = pool.starmap(fit_seed, jobs) if pool else [fit_seed(*j) for j in jobs]
    return mean_model(fits)


def write_model(model, path):
    with open(path + ".part", "w") as f:
        f.write(f"depth {DEPTH}\n")
        for c, (base, splits, leaves) in enumerate(model):
            f.write(f"class {c} {base!r} 0 {len(splits)} {len(leaves)}\n")
            f.write(" ".join(f"{s[0]}:{np.float32(s[1])!r}" for s in splits) + "\n")
            f.write(" ".join(repr(np.float32(v)) for v in leaves) + "\n")
    os.replace(path + ".part", path)


def cxx_float(v):
    v = np.float32(v)
    if v == np.float32(NO_SPLIT):
        return "3.40282347e38f"
    text = f"{float(v):.9g}"
    return text + ("f" if "." in text or "e" in text else ".0f")


def write_table(model, path, kits, net_corpus=False):
    about = ["// onsets of the bench-analysis corpus: the recorded kits", f"// {', '.join(kits)}",
             "// and the tuning soundfonts."]
    if net_corpus:
        about = ["// onset candidates of the hit net's corpus (bench/analysis/net_corpus.py, its kits listed in",
                 "// bench/analysis/hit_net.manifest.txt), from the net's pickers: the net and the trees name",
                 "// the pieces together."]
    out = ["// The drum hit model: boosted trees per class, fitted by bench/analysis/fit_hit_model.py on the",
           *about, "// Written by that script; do not edit.", f"constexpr std::uint32_t kFittedDepth = {DEPTH};"]
    for c, (base, splits, leaves) in enumerate(model):
        name = CLASSES[c].capitalize()
        out.append(f"constexpr float kBase{name} = {cxx_float(base)};")
        out.append(f"constexpr HitSplit kSplits{name}[] = {{")
        for i in range(0, len(splits), 6):
            out.append("    " + " ".join(f"{{{s[0]}, {cxx_float(s[1])}}}," for s in splits[i:i + 6]))
        out.append("};")
        out.append(f"constexpr float kLeaves{name}[] = {{")
        for i in range(0, len(leaves), 8):
            out.append("    " + " ".join(f"{cxx_float(v)}," for v in leaves[i:i + 8]))
        out.append("};")
    with open(path + ".part", "w") as f:
        f.write("\n".join(out) + "\n")
    os.replace(path + ".part", path)


def predict(model, X):
    """Each class's log-odds for raw features, as the analysis computes them."""
    X = np.nan_to_num(X.astype(np.float32), nan=0.0)
    out = np.zeros((len(X), len(model)))
    nodes = 2 ** DEPTH - 1
    for c, (base, splits, leaves) in enumerate(model):
        f = np.array([s[0] for s in splits]).reshape(-1, nodes)
        t = np.array([s[1] for s in splits], dtype=np.float32).reshape(-1, nodes)
        v = np.array(leaves, dtype=np.float32).reshape(len(f), -1)
        score = np.full(len(X), base)
        for k in range(len(f)):
            node = np.zeros(len(X), dtype=np.int64)
            for _ in range(DEPTH):
                node = 2 * node + 1 + (X[np.arange(len(X)), f[k][node]] > t[k][node])
            score += v[k][node - nodes]
        out[:, c] = score
    return out


def fit_without(job):
    rows, kit, out = job
    model = fit([r for r in rows if r[0] != kit])
    write_model(model, os.path.join(out, kit + ".model"))
    # A quick look at the left-out kit: candidates named by the model, matched as the benchmark does
    # (no refractory gaps), and how many true onsets have a candidate at all.
    tally = np.zeros((len(CLASSES), 3))
    for r in rows:
        if r[0] != kit:
            continue
        named = predict(model, r[1]) > 0
        tally[:, 0] += r[2].sum(axis=0)
        tally[:, 1] += named.sum(axis=0)
        tally[:, 2] += (named & (r[2] > 0)).sum(axis=0)
    f = lambda t: 2 * t[2] / max(t[0] + t[1], 1)
    return f"{kit:20s} " + " ".join(f"{CLASSES[c]} {f(tally[c]):.3f}" for c in range(len(CLASSES)))


def main():
    folder = sys.argv[1]
    rows = load(folder)
    kits = sorted(set(r[0] for r in rows if r[0] != "-"))
    if "--folds" in sys.argv:
        out = sys.argv[sys.argv.index("--folds") + 1]
        os.makedirs(out, exist_ok=True)
        with Pool(3) as pool:
            for line in pool.imap(fit_without, [(rows, kit, out) for kit in kits]):
                print("fitted without " + line, file=sys.stderr, flush=True)
    if "--table" in sys.argv:
        with Pool(len(SEEDS)) as pool:
            write_table(fit(rows, pool), sys.argv[sys.argv.index("--table") + 1], kits, "--net-corpus" in sys.argv)


if __name__ == "__main__":
    main()
