"""Four-stem stand-ins: inputs "input" [1,2,343980] and "x" [1,4,2048,336]; outputs
"output" [1,4,4,2048,336] (all zeros, so the spectral branch adds nothing) and
"add_67" [1,4,2,343980] = the input scaled by one gain per source.

usage: four_stem_models.py OUT.onnx
"""
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

L = 343980
GAINS = [0.5, -1.0, 0.25, 2.0]


def main(path):
    inits = [
        numpy_helper.from_array(np.array(GAINS, np.float32).reshape(4, 1, 1), "gains"),
        numpy_helper.from_array(np.zeros((4, 1, 1, 1), np.float32), "nothing"),
        numpy_helper.from_array(np.array([0], np.int64), "axis0"),
    ]
    nodes = [
        helper.make_node("Mul", ["nothing", "x"], ["f4"]),
        helper.make_node("Unsqueeze", ["f4", "axis0"], ["output"]),
        helper.make_node("Squeeze", ["input", "axis0"], ["in2"]),
        helper.make_node("Mul", ["gains", "in2"], ["t3"]),
        helper.make_node("Unsqueeze", ["t3", "axis0"], ["add_67"]),
    ]
    graph = helper.make_graph(
        nodes, "four_stem_stand_in",
        [helper.make_tensor_value_info("input", TensorProto.FLOAT, [1, 2, L]),
         helper.make_tensor_value_info("x", TensorProto.FLOAT, [1, 4, 2048, 336])],
        [helper.make_tensor_value_info("output", TensorProto.FLOAT, [1, 4, 4, 2048, 336]),
         helper.make_tensor_value_info("add_67", TensorProto.FLOAT, [1, 4, 2, L])],
        inits)
    model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", 17)])
    model.ir_version = 8
    onnx.save(model, path)


if __name__ == "__main__":
    main(sys.argv[1])
