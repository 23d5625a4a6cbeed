#!/usr/bin/python3
"""The hit net: its torch model, and the files the C++ analysis reads of it.

The model reads a 1 x 48 x 40 patch (bands x frames around a candidate onset, 0..1) and gives 12
logits: kick, snare, hat, ride, crash, tom (each its own sigmoid), the hat's kind (closed, pedal,
open) and the tom's (high, mid, low), each a softmax.

write_table writes the weight table "TVHN" v1 that onset_core::load_hit_net reads (little-endian):
  "TVHN", u32 version 1, u32 channels, height, width, u32 layer count, the layers,
  float decision[6] (per class, the logit above which the class sounded), "NHVT".
  layer: u32 kind, then
    1 conv2d   u32 in, out, kh, kw, pad_h, pad_w (stride 1); float w[out][in][kh][kw]; float b[out]
    2 maxpool  u32 kh, kw (stride = kernel, floor)
    3 relu
    4 dense    u32 in, out; float w[out][in]; float b[out]
    5 flatten
write_parity writes inputs and the model's outputs for them, so the C++ runner is checked against
torch: u32 n, then n times (1920 input floats, 12 output floats).

  hit_net_table.py --random OUT_TABLE OUT_PARITY [--seed S]
writes a table of seeded random weights and its parity file (the C++ tests' fixture).
"""
import argparse
import math
import struct
import sys

import numpy as np
import torch
from torch import nn

BANDS = 48
FRAMES = 40
CLASSES = 6
OUTPUTS = 12

MAGIC = b"TVHN"
END = b"NHVT"
VERSION = 1

KIND_CONV = 1
KIND_MAXPOOL = 2
KIND_RELU = 3
KIND_DENSE = 4
KIND_FLATTEN = 5


class HitNet(nn.Module):
    def __init__(self):
        super().__init__()
        # 48 x 40 -> 24 x 20 -> 12 x 10 -> 6 x 5, so the dense layer sees 32 x 6 x 5 = 960.
        self.layers = nn.Sequential(
            nn.Conv2d(1, 8, 3, padding=1), nn.ReLU(), nn.MaxPool2d(2),
            nn.Conv2d(8, 16, 3, padding=1), nn.ReLU(), nn.MaxPool2d(2),
            nn.Conv2d(16, 32, 3, padding=1), nn.ReLU(), nn.MaxPool2d(2),
            nn.Flatten(),
            nn.Linear(32 * 6 * 5, 64), nn.ReLU(),
            nn.Linear(64, OUTPUTS),
        )

    def forward(self, x):
        # Patches come as N x 48 x 40 or N x 1 x 48 x 40.
        if x.dim() == 3:
            x = x.unsqueeze(1)
        return self.layers(x)


def _u32(*values):
    return struct.pack("<%dI" % len(values), *values)


def _floats(tensor):
    a = tensor.detach().cpu().contiguous().numpy().astype("<f4").ravel()
    if not np.all(np.isfinite(a)):
        raise ValueError("a weight is not finite")
    return a.tobytes()


def _pair(v):
    return (v, v) if isinstance(v, int) else tuple(v)


def _layer_bytes(m):
    if isinstance(m, nn.Conv2d):
        if _pair(m.stride) != (1, 1) or _pair(m.dilation) != (1, 1) or m.groups != 1 \
                or m.bias is None or m.padding_mode != "zeros" or isinstance(m.padding, str):
            raise ValueError("conv2d must be stride 1, undilated, ungrouped, zero-padded, with bias")
        kh, kw = _pair(m.kernel_size)
        ph, pw = _pair(m.padding)
        return _u32(KIND_CONV, m.in_channels, m.out_channels, kh, kw, ph, pw) + \
            _floats(m.weight) + _floats(m.bias)
    if isinstance(m, nn.MaxPool2d):
        kh, kw = _pair(m.kernel_size)
        stride = _pair(m.stride if m.stride is not None else m.kernel_size)
        if stride != (kh, kw) or _pair(m.padding) != (0, 0) or _pair(m.dilation) != (1, 1) \
                or m.ceil_mode:
            raise ValueError("maxpool must have stride = kernel, no padding, floor")
        return _u32(KIND_MAXPOOL, kh, kw)
    if isinstance(m, nn.ReLU):
        return _u32(KIND_RELU)
    if isinstance(m, nn.Linear):
        if m.bias is None:
            raise ValueError("dense must have a bias")
        return _u32(KIND_DENSE, m.in_features, m.out_features) + _floats(m.weight) + _floats(m.bias)
    if isinstance(m, nn.Flatten):
        if m.start_dim != 1 or m.end_dim != -1:
            raise ValueError("flatten must keep the batch and flatten the rest")
        return _u32(KIND_FLATTEN)
    raise ValueError("no table kind for %s" % type(m).__name__)


def table_bytes(model, decisions):
    decisions = [float(d) for d in decisions]
    if len(decisions) != CLASSES or not all(math.isfinite(d) for d in decisions):
        raise ValueError("need %d finite decision logits" % CLASSES)
    layers = [_layer_bytes(m) for m in model.layers]
    return b"".join([MAGIC, _u32(VERSION, 1, BANDS, FRAMES, len(layers))] + layers +
                    [struct.pack("<%df" % CLASSES, *decisions), END])


# Weights this small change no logit by more than 1e-9, but through them the C++ runner's sums pass
# denormal floats, which the CPU handles dozens of times slower: the first net trained for 20
# epochs ran at 536 us a candidate against 124 for the same shapes without them. They are written
# as 0 (the table, and the parity file made after it, from the same weights).
TINY_WEIGHT = 1e-12


def flush_tiny(model):
    with torch.no_grad():
        for p in model.parameters():
            p[p.abs() < TINY_WEIGHT] = 0.0


def write_table(model, decisions, path):
    flush_tiny(model)
    data = table_bytes(model, decisions)
    with open(path, "wb") as f:
        f.write(data)
    return len(data)


def parity_inputs(n=8, seed=1):
    """n patches: one silent, one ramp over bands and frames, the rest uniform noise in 0..1 (every
    other one sparse, like the quiet corners of a real patch)."""
    rng = np.random.default_rng(seed)
    out = np.empty((n, BANDS, FRAMES), dtype=np.float32)
    band = np.arange(BANDS, dtype=np.float32)[:, None] / (BANDS - 1)
    frame = np.arange(FRAMES, dtype=np.float32)[None, :] / (FRAMES - 1)
    for i in range(n):
        if i == 0:
            out[i] = 0.0
        elif i == 1:
            out[i] = 0.5 * band + 0.5 * (1.0 - frame)
        else:
            x = rng.random((BANDS, FRAMES), dtype=np.float32)
            if i % 2 == 1:
                x *= rng.random((BANDS, FRAMES), dtype=np.float32) < 0.3
            out[i] = x
    return out


def write_parity(model, path, n=8, seed=1):
    flush_tiny(model)
    inputs = parity_inputs(n, seed)
    model.eval()
    with torch.no_grad():
        outputs = model(torch.from_numpy(inputs)).numpy().astype(np.float32)
    with open(path, "wb") as f:
        f.write(_u32(n))
        for x, y in zip(inputs, outputs):
            f.write(x.astype("<f4").tobytes())
            f.write(y.astype("<f4").tobytes())
    return outputs


def random_model(seed):
    torch.manual_seed(seed)
    model = HitNet()
    # Torch's default init gives logits near zero; wider weights make the outputs (and any mistake
    # in the runner) large enough to see.
    with torch.no_grad():
        for p in model.parameters():
            p.mul_(2.0)
    decisions = (torch.rand(CLASSES) * 2.0 - 1.0).tolist()
    return model, decisions


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--random", nargs=2, metavar=("OUT_TABLE", "OUT_PARITY"), required=True,
                        help="write a table of seeded random weights and its parity file")
    parser.add_argument("--seed", type=int, default=44)
    args = parser.parse_args(argv)
    torch.use_deterministic_algorithms(True)
    model, decisions = random_model(args.seed)
    size = write_table(model, decisions, args.random[0])
    outputs = write_parity(model, args.random[1], seed=args.seed)
    print("%s: %d bytes; outputs %.3f .. %.3f" % (args.random[0], size, outputs.min(), outputs.max()))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
