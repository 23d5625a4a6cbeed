#!/usr/bin/python3
"""The frame net: its torch model, the features it reads and the files the C++ analysis reads of it.

Input (N, 2, 80, T): the level and its rise (channels) in 80 log-frequency bands, frame by frame, as
bench-frame-features computes them (read_features). Output (N, 15, T): a sigmoid logit per frame for
each name of OUTPUTS.

  convolution front, per block: Conv2d 3x3 (bands x frames, padding 1) + BatchNorm2d + ReLU, then
  max over pairs of bands: 80 -> 40 -> 20 -> 10 -> 5 bands, 16, 16, 32, 32 channels;
  per frame 32 x 5 = 160 values (channel-major) -> Conv1d 1 -> 96, ReLU;
  9 residual blocks x = x + ReLU(Conv1d 96 -> 96, kernel 3, dilation 1, 2, .., 256)(x);
  Conv1d 1 -> 15 logits. Every convolution is zero-padded at the song's ends ("same").

export writes the weight table "TVFN" v1 that onset_core::load_frame_net reads (little-endian),
with every BatchNorm folded into the convolution before it:
  "TVFN", u32 version 1, u32 channels 2, u32 bands 80,
  u32 output count, per output: u32 name length, the name (ASCII), float threshold (the logit above
  which a peak is a hit), float minimum gap between two hits in frames,
  u32 layer count, the layers, "NFVT".
  layer: u32 kind, then
    1 conv2d         u32 in, out, kh (bands), kw (frames), pad_h, pad_w; float w[out][in][kh][kw]; float b[out]
    2 maxpool_bands  u32 factor (over bands, stride = factor, floor)
    3 relu
    4 flatten_frames (C x B x T -> C*B x T, channel-major)
    5 conv1d         u32 in, out, kernel, dilation, residual; float w[out][in][kernel]; float b[out]
                     (padding dilation * (kernel - 1) / 2; residual 1: x + ReLU(conv(x)), in = out)
and a parity file beside it, so the C++ runner is checked against torch:
  "TVFP", u32 case count, u32 values per frame in (160), u32 outputs (15), then per case u32 frames,
  the input [frame][channel][band] and torch's logits [frame][output]. The cases are a long song
  and songs shorter than the front's reach.

  frame_net.py random OUT_TABLE OUT_PARITY [--seed S] [--small] [--frames N]
    a table of seeded random weights (--small: a net of the same layer kinds, for the C++ tests)
  frame_net.py export CHECKPOINT OUT_TABLE OUT_PARITY
    CHECKPOINT: torch.save of a state_dict, or of {"config": FrameNet kwargs, "state_dict": ...,
    "thresholds": [15 logits], "min_gaps": [15 frames]}
"""
import argparse
import math
import struct
import sys

import numpy as np
import torch
from torch import nn

CHANNELS = 2
BANDS = 80
# One list with the C++ side's, which refuses a table whose names differ.
OUTPUTS = ["kick", "snare", "rimshot", "cross_stick", "closed_hat", "pedal_hat", "open_hat", "ride",
           "ride_bell", "crash", "high_tom", "mid_tom", "low_tom", "beat", "downbeat"]

MAGIC = b"TVFN"
END = b"NFVT"
VERSION = 1
FEATURE_MAGIC = b"TVFS"
PARITY_MAGIC = b"TVFP"

KIND_CONV2D = 1
KIND_MAXPOOL_BANDS = 2
KIND_RELU = 3
KIND_FLATTEN_FRAMES = 4
KIND_CONV1D = 5

DEFAULT_THRESHOLD = 0.0  # the logit of p = 0.5
DEFAULT_MIN_GAP = 2.0    # frames


class Residual(nn.Module):
    """x + ReLU(conv(x)), dilated, same length."""

    def __init__(self, width, dilation, dropout):
        super().__init__()
        self.conv = nn.Conv1d(width, width, 3, dilation=dilation, padding=dilation)
        self.drop = nn.Dropout(dropout)

    def forward(self, x):
        return x + self.drop(torch.relu(self.conv(x)))


class FrameNet(nn.Module):
    def __init__(self, conv_channels=(16, 16, 32, 32), hidden=96, dilations=tuple(2 ** i for i in range(9)),
                 dropout=0.1):
        super().__init__()
        self.config = {"conv_channels": list(conv_channels), "hidden": hidden, "dilations": list(dilations),
                       "dropout": dropout}
        layers = []
        bands = BANDS
        c_in = CHANNELS
        for c_out in conv_channels:
            layers += [nn.Conv2d(c_in, c_out, 3, padding=1, bias=False), nn.BatchNorm2d(c_out), nn.ReLU(),
                       nn.MaxPool2d((2, 1))]
            c_in = c_out
            bands //= 2
        self.front = nn.Sequential(*layers)
        self.project = nn.Conv1d(c_in * bands, hidden, 1)
        self.blocks = nn.ModuleList(Residual(hidden, d, dropout) for d in dilations)
        self.head = nn.Conv1d(hidden, len(OUTPUTS), 1)

    def forward(self, x):
        x = self.front(x)
        n, c, b, t = x.shape
        x = torch.relu(self.project(x.reshape(n, c * b, t)))
        for block in self.blocks:
            x = block(x)
        return self.head(x)


def read_features(path):
    """A bench-frame-features file as a float32 array (frames, 2, 80)."""
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 16 or data[:4] != FEATURE_MAGIC:
        raise ValueError("%s: not a TVFS feature file" % path)
    frames, channels, bands = struct.unpack("<3I", data[4:16])
    if (channels, bands) != (CHANNELS, BANDS) or len(data) != 16 + 4 * frames * channels * bands:
        raise ValueError("%s: %d frames x %d x %d do not fit its %d bytes" % (path, frames, channels, bands, len(data)))
    return np.frombuffer(data, dtype="<f4", offset=16).reshape(frames, channels, bands).astype(np.float32)


def features_to_input(features):
    """(T, 2, 80) features as the net's (1, 2, 80, T) input."""
    return torch.from_numpy(np.ascontiguousarray(features)).permute(1, 2, 0).unsqueeze(0).contiguous()


def _u32(*values):
    return struct.pack("<%dI" % len(values), *values)


# Weights this small change no logit by more than 1e-9, but through them the C++ runner's sums pass
# denormal floats, which the CPU handles dozens of times slower (the hit net's lesson).
TINY_WEIGHT = 1e-12


def _floats(array):
    a = np.asarray(array, dtype=np.float32).copy()
    if not np.all(np.isfinite(a)):
        raise ValueError("a weight is not finite")
    a[np.abs(a) < TINY_WEIGHT] = 0.0
    return a.astype("<f4").ravel().tobytes()


def _folded_conv2d(conv, bn):
    if conv.stride != (1, 1) or conv.dilation != (1, 1) or conv.groups != 1 or conv.padding_mode != "zeros":
        raise ValueError("conv2d must be stride 1, undilated, ungrouped, zero-padded")
    w = conv.weight.detach().double()
    b = conv.bias.detach().double() if conv.bias is not None else torch.zeros(w.shape[0], dtype=torch.float64)
    scale = bn.weight.detach().double() / torch.sqrt(bn.running_var.detach().double() + bn.eps)
    w = w * scale[:, None, None, None]
    b = (b - bn.running_mean.detach().double()) * scale + bn.bias.detach().double()
    kh, kw = conv.kernel_size
    ph, pw = conv.padding
    return _u32(KIND_CONV2D, conv.in_channels, conv.out_channels, kh, kw, ph, pw) + _floats(w.numpy()) + \
        _floats(b.numpy())


def _conv1d(conv, residual):
    if conv.stride != (1,) or conv.groups != 1 or conv.bias is None or conv.padding_mode != "zeros":
        raise ValueError("conv1d must be stride 1, ungrouped, zero-padded, with bias")
    (k,), (d,), (p,) = conv.kernel_size, conv.dilation, conv.padding
    if p != d * (k - 1) // 2:
        raise ValueError("conv1d must be padded to keep its length")
    return _u32(KIND_CONV1D, conv.in_channels, conv.out_channels, k, d, 1 if residual else 0) + \
        _floats(conv.weight.detach().numpy()) + _floats(conv.bias.detach().numpy())


def layer_list(model):
    """The table's layers, BatchNorm folded."""
    layers = []
    front = list(model.front)
    i = 0
    while i < len(front):
        m = front[i]
        if isinstance(m, nn.Conv2d):
            if i + 1 >= len(front) or not isinstance(front[i + 1], nn.BatchNorm2d):
                raise ValueError("every conv2d of the front is followed by its BatchNorm2d")
            layers.append(_folded_conv2d(m, front[i + 1]))
            i += 2
            continue
        if isinstance(m, nn.ReLU):
            layers.append(_u32(KIND_RELU))
        elif isinstance(m, nn.MaxPool2d):
            if m.kernel_size != (2, 1) or m.stride != (2, 1) or m.padding != 0 or m.ceil_mode:
                raise ValueError("the front pools pairs of bands")
            layers.append(_u32(KIND_MAXPOOL_BANDS, 2))
        else:
            raise ValueError("no table kind for %s" % type(m).__name__)
        i += 1
    layers.append(_u32(KIND_FLATTEN_FRAMES))
    layers.append(_conv1d(model.project, False))
    layers.append(_u32(KIND_RELU))
    for block in model.blocks:
        layers.append(_conv1d(block.conv, True))
    layers.append(_conv1d(model.head, False))
    return layers


def table_bytes(model, thresholds=None, min_gaps=None):
    thresholds = [DEFAULT_THRESHOLD] * len(OUTPUTS) if thresholds is None else [float(t) for t in thresholds]
    min_gaps = [DEFAULT_MIN_GAP] * len(OUTPUTS) if min_gaps is None else [float(g) for g in min_gaps]
    if len(thresholds) != len(OUTPUTS) or len(min_gaps) != len(OUTPUTS) or \
            not all(math.isfinite(v) for v in thresholds + min_gaps) or any(g < 0 for g in min_gaps):
        raise ValueError("need %d finite thresholds and %d finite gaps of 0 or more" % (len(OUTPUTS), len(OUTPUTS)))
    model.eval()
    parts = [MAGIC, _u32(VERSION, CHANNELS, BANDS, len(OUTPUTS))]
    for name, t, g in zip(OUTPUTS, thresholds, min_gaps):
        parts += [_u32(len(name)), name.encode("ascii"), struct.pack("<2f", t, g)]
    layers = layer_list(model)
    parts += [_u32(len(layers))] + layers + [END]
    return b"".join(parts)


def parity_input(frames, seed=1):
    """Features that look like a song's: a slowly moving level with struck bands, and its rise."""
    rng = np.random.default_rng(seed)
    t = np.arange(frames)[:, None]
    b = np.arange(BANDS)[None, :]
    level = 0.6 + 0.4 * np.sin(t / 17.0 + b / 9.0) * np.cos(b / 23.0 - t / 41.0)
    hits = (rng.random((frames, 1)) < 0.15) * rng.random((1, BANDS)) * 1.5
    decay = np.zeros((frames, BANDS))
    for k in range(frames):
        decay[k] = hits[k] + (0.7 * decay[k - 1] if k else 0.0)
    level = np.maximum(0.0, level + decay + 0.1 * rng.standard_normal((frames, BANDS)))
    level[: min(5, frames)] = 0.0  # silence before the song starts, as the front end gives it
    rise = np.zeros_like(level)
    rise[1:] = np.maximum(0.0, level[1:] - level[:-1])
    return np.stack([level, rise], axis=1).astype(np.float32)  # (T, 2, 80)


def run(model, features):
    """Logits (T, 15) for features (T, 2, 80)."""
    model.eval()
    with torch.no_grad():
        return model(features_to_input(features))[0].transpose(0, 1).contiguous().numpy()


SHORT_PARITY_FRAMES = (1, 3, 40)


def parity_bytes(model, frames, seed=1):
    lengths = [frames] + [n for n in SHORT_PARITY_FRAMES if n < frames]
    parts = [PARITY_MAGIC, _u32(len(lengths), CHANNELS * BANDS, len(OUTPUTS))]
    for i, n in enumerate(lengths):
        x = parity_input(n, seed + i)
        y = run(model, x)
        parts += [_u32(n), x.astype("<f4").tobytes(), y.astype("<f4").tobytes()]
        if i == 0:
            first = y
    return b"".join(parts), first


def export(model, table_path, parity_path, thresholds=None, min_gaps=None, parity_frames=1200, seed=1):
    """Writes the table and its parity file; returns the table's size and the parity logits."""
    table = table_bytes(model, thresholds, min_gaps)
    parity, logits = parity_bytes(model, parity_frames, seed)
    with open(table_path, "wb") as f:
        f.write(table)
    with open(parity_path, "wb") as f:
        f.write(parity)
    return len(table), logits


SMALL = {"conv_channels": [4, 4, 8, 8], "hidden": 16, "dilations": [1, 2, 4, 8, 16]}


def random_model(seed, small=False):
    torch.manual_seed(seed)
    model = FrameNet(**(SMALL if small else {}))
    # Running statistics and affine terms away from their defaults, so a wrong fold shows; torch's
    # default init gives logits near zero, wider weights make them (and any mistake) easier to see.
    with torch.no_grad():
        for m in model.modules():
            if isinstance(m, (nn.Conv1d, nn.Conv2d)):
                m.weight.mul_(1.5)
        for m in model.modules():
            if isinstance(m, nn.BatchNorm2d):
                m.running_mean.uniform_(-0.5, 0.5)
                m.running_var.uniform_(0.5, 2.0)
                m.weight.uniform_(0.5, 1.5)
                m.bias.uniform_(-0.3, 0.3)
    model.eval()
    thresholds = (torch.rand(len(OUTPUTS)) * 2.0 - 1.0).tolist()
    min_gaps = (torch.randint(1, 5, (len(OUTPUTS),)).float()).tolist()
    return model, thresholds, min_gaps


def load_checkpoint(path):
    saved = torch.load(path, map_location="cpu")
    if "state_dict" in saved:
        model = FrameNet(**saved.get("config", {}))
        model.load_state_dict(saved["state_dict"])
        return model, saved.get("thresholds"), saved.get("min_gaps")
    model = FrameNet()
    model.load_state_dict(saved)
    return model, None, None


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)
    r = sub.add_parser("random", help="a table of seeded random weights and its parity file")
    r.add_argument("table")
    r.add_argument("parity")
    r.add_argument("--seed", type=int, default=54)
    r.add_argument("--small", action="store_true", help="a small net of the same layer kinds")
    r.add_argument("--frames", type=int, default=1200, help="frames of the parity input")
    e = sub.add_parser("export", help="a trained checkpoint's table and parity file")
    e.add_argument("checkpoint")
    e.add_argument("table")
    e.add_argument("parity")
    e.add_argument("--frames", type=int, default=1200, help="frames of the parity input")
    args = parser.parse_args(argv)
    torch.use_deterministic_algorithms(True)
    if args.command == "random":
        model, thresholds, min_gaps = random_model(args.seed, args.small)
    else:
        model, thresholds, min_gaps = load_checkpoint(args.checkpoint)
    size, logits = export(model, args.table, args.parity, thresholds, min_gaps, args.frames)
    print("%s: %d bytes; parity logits %.3f .. %.3f" % (args.table, size, logits.min(), logits.max()))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
