"""Tiny ONNX stand-ins for the HTDemucs drums model: same tensor names, ranks and layout.

usage: standin_models.py KIND OUT.onnx
"""
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

# Rows the identity-like model scales its input by: drums, bass, other, vocals.
ROW_SCALES = [0.5, 0.25, 0.125, 0.125]


def const(name, array):
    return helper.make_node("Constant", [], [name], value=numpy_helper.from_array(np.asarray(array, np.float32), name))


def rows_of(x, scales, out):
    """[1, 2, T] -> [1, len(scales), 2, T], row r = x * scales[r]."""
    return [
        helper.make_node("Constant", [], ["axes1"], value=numpy_helper.from_array(np.array([1], np.int64), "axes1")),
        helper.make_node("Unsqueeze", [x, "axes1"], ["x4"]),
        const("scales", np.array(scales, np.float32).reshape(1, len(scales), 1, 1)),
        helper.make_node("Mul", ["x4", "scales"], ["rows"]),
        const("zero", np.zeros((1,), np.float32)),
        helper.make_node("Add", ["rows", "zero"], [out]),
    ]


def build(kind):
    in_name, out_name = "input", "add_67"
    if kind == "named":
        in_name, out_name = "mix", "stems"
    nodes = []
    x = in_name
    out_shape = [1, 4, 2, "T"]
    if kind in ("identity", "named"):
        nodes += rows_of(x, ROW_SCALES, out_name)
    elif kind == "one_row":
        nodes += rows_of(x, [0.5], out_name)
        out_shape = [1, 1, 2, "T"]
    elif kind == "nan":
        nodes += rows_of(x, [float("nan")] * 4, out_name)
    elif kind == "rank3":
        nodes += [const("half", [0.5]), helper.make_node("Mul", [x, "half"], [out_name])]
        out_shape = [1, 2, "T"]
    elif kind == "three_channels":
        nodes += [helper.make_node("Concat", [x, x], ["x4ch"], axis=1),
                  helper.make_node("Slice", ["x4ch", "s0", "s3", "s1"], ["x3ch"])]
        nodes = [helper.make_node("Constant", [], [n], value=numpy_helper.from_array(np.array(v, np.int64), n))
                 for n, v in (("s0", [0]), ("s3", [3]), ("s1", [1]))] + nodes
        nodes += rows_of("x3ch", ROW_SCALES, out_name)
        out_shape = [1, 4, 3, "T"]
    elif kind == "slow":
        # Many cheap nodes: ONNX Runtime checks its terminate flag between them.
        prev = x
        for i in range(3000):
            nodes.append(helper.make_node("Sin", [prev], [f"s{i}"]))
            prev = f"s{i}"
        nodes += rows_of(prev, ROW_SCALES, out_name)
    elif kind == "heavy":
        # Convolutions over time: the work a real separation model does per window.
        rng = np.random.default_rng(7)
        prev, channels = x, 2
        for i, width in enumerate([24, 24, 24, 2]):
            w = (rng.standard_normal((width, channels, 9)) * 0.05).astype(np.float32)
            nodes.append(const(f"w{i}", w))
            nodes.append(helper.make_node("Conv", [prev, f"w{i}"], [f"c{i}"], pads=[4, 4]))
            prev, channels = f"c{i}", width
        nodes += rows_of(prev, ROW_SCALES, out_name)
    else:
        raise SystemExit(f"unknown kind {kind}")
    graph = helper.make_graph(
        nodes, kind,
        [helper.make_tensor_value_info(in_name, TensorProto.FLOAT, [1, 2, "T"])],
        [helper.make_tensor_value_info(out_name, TensorProto.FLOAT, out_shape)])
    model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", 17)])
    model.ir_version = 8
    return model


if __name__ == "__main__":
    onnx.save(build(sys.argv[1]), sys.argv[2])
