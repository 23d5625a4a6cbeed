#!/usr/bin/python3
"""Bench-side tuning aid for the drum detector's constants (not shipped).

Reads what `bench-analysis --dump DIR` wrote (frame records, per-frame onset times, true hits),
runs a Python copy of the band pickers and the hit rules with the constants in C, and prints
per-class F at +-50 ms for the tuning and held-out soundfonts. `--search NAME...` walks each named
constant over a few multiples of its value (coordinate search on the tuning split only) and prints
the best values found; copy them into the C++ source by hand.

  tune_analysis.py DIR [--search NAME ...] [--check]
"""
import glob, math, os, sys
import numpy as np

E0, E1, E2, E3, E4, E5, E6 = range(7)
R2, R4, R5, R6 = 7, 8, 9, 10
dE0, dE1, dE2, dE4, dE5, dE6 = 11, 12, 13, 14, 15, 16
dR2, dR4, dR5, dR6 = 17, 18, 19, 20
LOW_FLUX, MID_FLUX, HIGH_FLUX = 21, 22, 23
RMS, CENTROID, SNAP_FLAT, AIR_FLAT, LOW_PEAK_HZ, LOW_PEAKINESS = 24, 25, 26, 27, 28, 29
HELD_OUT = ("MuseScore_Lite", "Csound_GMbank")
TINY = 2.0 ** -23
RATE = 44100

KICK, SNARE, CHH, OHH, PHH, RIDE, CRASH, LTOM, MTOM, HTOM = range(10)
CLASS = [0, 1, 2, 2, 2, 3, 4, 5, 5, 5]
NAMES = ["KD", "SD", "HH", "RD", "CY", "TT"]
KEY_CLASS = {35: 0, 36: 0, 37: 1, 38: 1, 40: 1, 41: 5, 43: 5, 45: 5, 47: 5, 48: 5, 50: 5, 42: 2, 44: 2, 46: 2,
             49: 4, 55: 4, 57: 4, 51: 3, 59: 3, 53: 3}
REFRACTORY = [52, 40, 32, 32, 32, 32, 90, 40, 40, 40]

C = dict(
    merge_frames=6, low_retrigger_ms=140, low_retrigger_ratio=0.5, low_gap=64, mid_gap=46, high_gap=65,
    low_factor=1.05, mid_factor=0.98, high_factor=0.94,
    low_delta=0.14, mid_delta=0.09, high_delta=0.06,
    kick_tail_e0=0.014, kick_pk=84.0, kick_e0_e2=0.85, kick_e0_e1=0.9, kick_max_e0=0.02, kick_low_rise=0.01,
    kick_share=0.08,
    gate_r2_r4=1.45,
    stage_floor=0.004, kick_snap=0.45, kick_body=0.36, kick_r4_r6=0.65,
    tom_e6=0.34, tom_e4=0.42, tom_pk_lo=80.0, tom_pk_hi=290.0, tom_mid_rise=0.014, tom_peakiness=2.2,
    tom_low=110.0, tom_mid=152.0, tom_sustain=0.25,
    snare_e2=0.005, snare_e4=0.012, snare_flat=0.24,
    snare_hat_ratio=2.95, snare_hat_s=0.45, snare_hat_median=0.92,
    hat_floor=0.002, kick_hat=0.09, kick_hat_air=0.06, tom_hat=0.32,
    crash_p90=0.85, crash_s2=0.34, crash_r4_r6=0.42, crash_kick_s2=0.42, crash_kick_ratio=0.65,
    sustain_rise=1.45, ride_s2=0.12, ride_kick_s2=0.09, ride_ratio=0.72, ride_air=0.62, ride_fall=1.4, open_s1=0.3, pedal_s1=0.08, pedal_centroid=5800.0,
    pedal_r6_r4=0.85,
)


def frames_after(ms, at_least):
    return max(int(math.floor(ms / 1000.0 * RATE / 256.0 + 0.5)), at_least)


def pick(x, gap_ms, s, factor, delta, retrigger_ms=0, retrigger_ratio=0.0):
    n = len(x)
    out = []
    if n == 0:
        return out
    peak = float(np.nanmax(x)) if not np.all(np.isnan(x)) else -1
    if not peak >= 0.015:
        return out
    min_gap = max(int(math.floor(RATE * gap_ms / 1000.0 / 256.0 + 0.5)), 2)
    retrigger = int(math.floor(RATE * retrigger_ms / 1000.0 / 256.0 + 0.5))
    h = max(delta * (1.35 - 0.65 * s) * peak, 0.014)
    l = 0.55 * h
    cand = np.where((x[1:-1] > x[:-2]) & (x[1:-1] >= x[2:]))[0] + 1
    last = None
    for i in cand:
        v = x[i]
        if i >= 2 and not x[i - 2] <= v:
            continue
        if i + 2 < n and not x[i + 2] <= v:
            continue
        w = x[max(i - 14, 0):min(i + 14, n - 1) + 1]
        med = np.sort(w)[len(w) // 2]
        thr = max(factor * (2.55 - 1.15 * s) * max(med, 0.65 * w.mean()) + l, h)
        if v < thr:
            continue
        st = min(max(v / thr / 2.6, 0.28), 0.98)
        if last is not None and i - last < min_gap:
            if v > out[-1][1]:
                out[-1] = (i, v, st)
                last = i
            continue
        if last is not None and i - last < retrigger and v < retrigger_ratio * out[-1][1]:
            continue
        out.append((i, v, st))
        last = i
    return out


def peak_window(R, w):
    n = len(R)
    first, last = max(w - 1, 0), min(w + 3, n - 1)
    win = R[first:last + 1]
    p = R[w].copy()
    p[0:11] = np.maximum(p[0:11], win[:, 0:11].max(axis=0))
    for f in (RMS, SNAP_FLAT, LOW_PEAKINESS):
        p[f] = max(p[f], win[:, f].max())
    p[11:21] = win[:, 11:21].sum(axis=0)
    air = win[:, AIR_FLAT]
    pos = air[(air > 0) & (air < 1)]
    p[AIR_FLAT] = pos.min() if len(pos) else 1.0
    best_rms, best_low = R[w][RMS], R[w][E0] + R[w][E1] + R[w][E2]
    for r in win:
        if r[RMS] > best_rms:
            best_rms = r[RMS]
            p[CENTROID] = r[CENTROID]
        if r[E0] + r[E1] + r[E2] > best_low:
            best_low = r[E0] + r[E1] + r[E2]
            p[LOW_PEAK_HZ] = r[LOW_PEAK_HZ]
    return p


def tail(R, w):
    n = len(R)
    a = min(w + frames_after(38, 5), n - 1)
    b = min(w + frames_after(95, 11), n - 1)
    seg = R[a:b + 1]
    sums = seg[:, E0] + seg[:, E1] + seg[:, E2]
    pk = R[w][LOW_PEAK_HZ]
    if sums.max() > 0:
        pk = seg[int(np.argmax(sums)), LOW_PEAK_HZ]
    return seg[:, E0].mean(), seg[:, E1].mean(), seg[:, E2].mean(), pk


def sustain(R, w, from_ms, to_ms, bands=(E5, E6)):
    n = len(R)
    h = R[:, bands[0]] + R[:, bands[1]]
    attack = max(h[w:min(w + 2, n - 1) + 1].max(), TINY)
    start = w + frames_after(from_ms, 6)
    end = min(w + frames_after(to_ms, 12), n - 1)
    if start >= end:
        return 0.0
    total, count = 0.0, 0
    for k in range(start, end + 1):
        if k > start and h[k] > C["sustain_rise"] * h[k - 1]:
            break
        total += h[k]
        count += 1
    if count == 0:
        return 0.0
    return min(max(total / count / attack, 0.0), 2.0)


def cymbal(R, w, p, high_p90, with_kick, c):
    s1 = sustain(R, w, 60, 145)
    s2 = sustain(R, w, 120, 240)
    if p[dE5] + p[dE6] >= c["crash_p90"] * max(high_p90, 0.015) and s2 >= c["crash_s2"] and \
            p[dR4] >= c["crash_r4_r6"] * p[dR6]:
        return CRASH
    ratio = p[R5] / max(p[R6], TINY)
    if with_kick and s2 >= c["crash_kick_s2"] and ratio >= c["crash_kick_ratio"]:
        return CRASH
    if s2 >= (c["ride_kick_s2"] if with_kick else c["ride_s2"]) and (ratio >= c["ride_ratio"] or p[AIR_FLAT] < c["ride_air"]) \
            and sustain(R, w, 70, 100) <= c["ride_fall"] * sustain(R, w, 130, 160):
        return RIDE
    if s1 >= c["open_s1"]:
        return OHH
    if s1 < c["pedal_s1"] and p[CENTROID] < c["pedal_centroid"] and p[R6] < c["pedal_r6_r4"] * p[R4]:
        return PHH
    return CHH


def classify(R, w, ctx, s, c):
    low_s, mid_s, high_s, hat_median, high_p90, low_f, mid_f, high_f = ctx
    p = peak_window(R, w)
    te0, te1, te2, pk = tail(R, w)
    low_rise = p[dE0] + p[dE1]
    mid_rise = p[dE1] + p[dE2]
    hi_rise = p[dE5] + p[dE6]
    kick_like = te0 > c["kick_tail_e0"] and pk < c["kick_pk"] and te0 >= c["kick_e0_e2"] * te2 and \
        te0 >= c["kick_e0_e1"] * te1 and (p[E0] > c["kick_max_e0"] or low_rise > c["kick_low_rise"])
    gate = high_f and p[dR2] < c["gate_r2_r4"] * p[dR4] and p[R2] < c["gate_r2_r4"] * p[R4]
    out = []
    kick = tom = False
    if low_f and kick_like and low_rise / max(p[dE2] + low_rise + p[dE4] + hi_rise, TINY) >= c["kick_share"]:
        out.append(KICK)
        kick = True
    stage = mid_f if kick else (low_f or mid_f)
    snare = False
    while stage:
        if p[dE4] + mid_rise <= c["stage_floor"]:
            break
        if kick:
            if p[dE4] < c["kick_snap"] * low_rise:
                break
            if p[dE2] < c["kick_body"] * low_rise and (p[dR4] < c["kick_r4_r6"] * p[dR6] or gate):
                break
            if p[dE2] >= c["kick_body"] * low_rise and gate:
                break
        elif gate:
            break
        if p[dE6] < c["tom_e6"] * mid_rise and p[dE4] < c["tom_e4"] * mid_rise and \
                c["tom_pk_lo"] <= pk <= c["tom_pk_hi"] and mid_rise > c["tom_mid_rise"] and not kick and \
                p[LOW_PEAKINESS] >= c["tom_peakiness"] and \
                sustain(R, w, 60, 145, (E1, E2)) >= c["tom_sustain"]:
            out.append(LTOM if pk < c["tom_low"] else (MTOM if pk < c["tom_mid"] else HTOM))
            tom = True
            break
        if p[dE2] > c["snare_e2"] or (p[dE4] > c["snare_e4"] and p[SNAP_FLAT] >= c["snare_flat"]):
            out.append(SNARE)
            snare = True
        break
    if snare:
        if hi_rise > c["hat_floor"] and high_f and (
                p[dR6] / max(p[dR4], TINY) >= c["snare_hat_ratio"] - c["snare_hat_s"] * s or
                (hat_median > 0 and p[dR6] >= c["snare_hat_median"] * hat_median)):
            out.append(cymbal(R, w, p, high_p90, kick, c))
        return out
    if hi_rise > c["hat_floor"] and high_f:
        if kick:
            if hi_rise >= c["kick_hat"] * low_rise and p[dR6] >= c["kick_hat_air"] * p[dR5]:
                out.append(cymbal(R, w, p, high_p90, True, c))
        elif not (tom and hi_rise < c["tom_hat"] * (p[dE1] + p[dE2])):
            out.append(cymbal(R, w, p, high_p90, False, c))
    if not out:
        if kick_like or (p[dE0] >= p[dE2] and p[dE0] >= hi_rise and pk < c["kick_pk"]):
            out.append(KICK)
        elif hi_rise >= 0.9 * (p[dE4] + p[dE2]):
            out.append(cymbal(R, w, p, high_p90, False, c))
        else:
            out.append(SNARE)
    return out


def best_in(onsets, lo, hi):
    best = None
    for o in onsets:
        if lo <= o[0] <= hi and (best is None or o[1] >= best[1]):
            best = o
    return (best[2], True) if best else (0.0, False)


def detect(R, ms, c, s=0.62, m=0.86, frames_out=None):
    n = len(R)
    if n <= 2:
        return []
    a = pick(R[:, LOW_FLUX], max(34, c["low_gap"]), s, c["low_factor"] * m, c["low_delta"], c["low_retrigger_ms"],
             c["low_retrigger_ratio"])
    b = pick(R[:, MID_FLUX], max(34, c["mid_gap"]), s, c["mid_factor"] * m, c["mid_delta"])
    cc = pick(R[:, HIGH_FLUX], max(34, c["high_gap"]), s, c["high_factor"] * m, c["high_delta"])
    bf = np.array([o[0] for o in b])
    hat_vals, high_vals = [], []
    for o in cc:
        r = R[o[0]]
        if len(bf) == 0 or np.abs(bf - o[0]).min() > 2:
            hat_vals.append(max(r[R6], r[dR6]))
        high_vals.append(r[E5] + r[E6])
    hat_median = sorted(hat_vals)[len(hat_vals) // 2] if hat_vals else 0.0
    high_p90 = sorted(high_vals)[min(len(high_vals) - 1, 9 * len(high_vals) // 10)] if high_vals else 0.02
    frames = sorted(set(o[0] for o in a + b + cc))
    kept = []
    for f in frames:
        if not kept or f > kept[-1] + c["merge_frames"]:
            kept.append(f)
    last = [None] * 10
    events = []
    for w in kept:
        lm = best_in(a, max(w - 1, 0), w + 4)
        mm = best_in(b, max(w - 2, 0), w + 2)
        hm = best_in(cc, max(w - 2, 0), w + 2)
        ctx = (lm[0], mm[0], hm[0], hat_median, high_p90, lm[1], mm[1], hm[1])
        t = int(ms[w])
        for piece in classify(R, w, ctx, s, c):
            if last[piece] is not None and max(t - last[piece], 0) < max(34, REFRACTORY[piece]):
                continue
            last[piece] = t
            events.append((t, piece))
            if frames_out is not None:
                frames_out[(t, piece)] = w
    return sorted(events)


def match(truth, det, window=50.0):
    truth, det = sorted(set(truth)), sorted(set(det))
    pairs = []
    for i, t in enumerate(truth):
        for j, d in enumerate(det):
            if abs(d - t) <= window:
                pairs.append((abs(d - t), i, j))
    pairs.sort()
    tu, du, m = set(), set(), 0
    for _, i, j in pairs:
        if i in tu or j in du:
            continue
        tu.add(i); du.add(j); m += 1
    return len(truth), len(det), m


def load(folder):
    files = []
    for path in sorted(glob.glob(os.path.join(folder, "*.f32"))):
        name = path[:-4]
        R = np.fromfile(path, dtype=np.float32).reshape(-1, 30).astype(np.float64)
        ms = np.fromfile(name + ".ms.u32", dtype=np.uint32)
        lines = open(name + ".truth.txt").read().split("\n")
        truth = [(float(t), int(k)) for t, k in (l.split() for l in lines[1:] if l)]
        held = any(h in name for h in HELD_OUT)
        files.append((os.path.basename(name), R, ms, truth, held))
    return files


def evaluate(files, c, which=(False, True)):
    tallies = {h: np.zeros((7, 3)) for h in which}
    for name, R, ms, truth, held in files:
        if held not in which:
            continue
        ev = detect(R, ms, c)
        t = tallies[held]
        for k in range(6):
            t[k] += match([x for x, key in truth if KEY_CLASS[key] == k], [x for x, p in ev if CLASS[p] == k])
        t[6] += match([x for x, _ in truth], [x for x, _ in ev])
    return tallies


def f_of(row):
    tc, dc, m = row
    p = m / dc if dc else 0
    r = m / tc if tc else 0
    return 2 * p * r / (p + r) if p + r else 0


def objective(t):
    # Mean class F with onset F, weighted toward the classes with many hits.
    fs = [f_of(t[k]) for k in range(7)]
    return sum(fs) / 7


def report(tallies):
    for held, t in sorted(tallies.items()):
        print(("held-out" if held else "tuning  "), " ".join(f"{NAMES[k] if k < 6 else 'onset'} {f_of(t[k]):.3f}"
                                                              for k in range(7)), f"obj {objective(t):.4f}")


def main():
    folder = sys.argv[1]
    files = load(folder)
    if "--check" in sys.argv:
        # Our copy of the rules against the C++ events of the same run.
        for name, R, ms, truth, held in files:
            ev = detect(R, ms, C)
            cpp = [tuple(int(v) for v in l.split()[:2]) for l in open(os.path.join(folder, name + ".events.txt")) if l.strip()]
            if ev != sorted(cpp):
                print("differs:", name, len(ev), len(cpp), sorted(set(ev) ^ set(cpp))[:6])
        return
    report(evaluate(files, C))
    if "--search" in sys.argv:
        names = sys.argv[sys.argv.index("--search") + 1:]
        best = objective(evaluate(files, C, (False,))[False])
        for _ in range(2):
            for name in names:
                base = C[name]
                for f in (0.6, 0.75, 0.9, 1.1, 1.25, 1.5):
                    C[name] = base * f
                    o = objective(evaluate(files, C, (False,))[False])
                    if o > best + 1e-4:
                        best, base = o, C[name]
                C[name] = base
                print(f"{name} = {C[name]:.4g}  obj {best:.4f}", flush=True)
        report(evaluate(files, C))


if __name__ == "__main__":
    main()
