/*
 * Generates small ONNX models with a Python script so that tests have a model with known outputs,
 * or one with a chosen defect. The requested kind picks the variant and also names the file.
 */
#include "stand_in_models.hpp"

#include "tolvane_testing/fixtures.hpp"

namespace sunder_core::testing {
namespace {

// Source s gets freq_gain[s] * x on "output" and time_gain[s] * input on "add_67"; the second
// source, for example, is -1.0 * x and 2.0 * input. Other kinds drop an input or output, change a
// rank, or cut the last axis by one: 335 of 336 frames, or 343979 of 343980 samples. The outputs
// are declared without a shape, so a model with a wrong shape does not contradict its own
// declaration.
constexpr const char* kMaker = R"PY(
import sys, numpy as np, onnx
from onnx import helper, TensorProto, numpy_helper
kind, path = sys.argv[1], sys.argv[2]
L = 343980
freq_gain = [0.5, -1.0, 0.25, 2.0]
time_gain = [0.25, 2.0, -0.5, 1.0]
nodes, inits = [], []
def const(name, values, dtype=np.float32):
    inits.append(numpy_helper.from_array(np.array(values, dtype=dtype), name))
    return name
inputs = [helper.make_tensor_value_info("input", TensorProto.FLOAT, [1, 2, L])]
if kind != "no_x":
    inputs.append(helper.make_tensor_value_info("x", TensorProto.FLOAT, [1, 4, 2048, 336]))
# Stack per-source gains: [S,1,1,1] * x[1,4,2048,336] -> [S,4,2048,336] -> [1,S,4,2048,336]
fg = const("fg", np.array(freq_gain if kind != "zeros" else [0.0] * 4).reshape(4, 1, 1, 1))
tg = const("tg", np.array(time_gain if kind != "zeros" else [0.0] * 4).reshape(4, 1, 1))
zero_axis = const("axis0", [0], np.int64)
outputs = []
if kind != "no_output":
    src = "x" if kind != "no_x" else None
    if src is None:
        # Without "x" the spectrogram comes from nowhere: a constant of the right shape.
        nodes.append(helper.make_node("ConstantOfShape", [const("fshape", [1, 4, 4, 2048, 336], np.int64)], ["output"]))
    else:
        nodes.append(helper.make_node("Mul", [fg, "x"], ["fs"]))
        nodes.append(helper.make_node("Unsqueeze", ["fs", zero_axis], ["f5"]))
        if kind == "freq_short":
            nodes.append(helper.make_node("Slice", ["f5", const("s0", [0], np.int64), const("s1", [335], np.int64),
                                                     const("s2", [4], np.int64)], ["output"]))
        elif kind == "freq_rank4":
            nodes.append(helper.make_node("Identity", ["fs"], ["output"]))
        else:
            nodes.append(helper.make_node("Identity", ["f5"], ["output"]))
    outputs.append(helper.make_tensor_value_info("output", TensorProto.FLOAT, None))
# [S,1,1] * input[1,2,L] -> [S,2,L] -> [1,S,2,L]
nodes.append(helper.make_node("Squeeze", ["input", zero_axis], ["in2"]))
nodes.append(helper.make_node("Mul", [tg, "in2"], ["ts"]))
nodes.append(helper.make_node("Unsqueeze", ["ts", zero_axis], ["t4"]))
if kind == "time_rank3":
    nodes.append(helper.make_node("Identity", ["input"], ["add_67"]))
elif kind == "time_short":
    nodes.append(helper.make_node("Slice", ["t4", const("t0", [0], np.int64), const("t1", [L - 1], np.int64),
                                             const("t2", [3], np.int64)], ["add_67"]))
else:
    nodes.append(helper.make_node("Identity", ["t4"], ["add_67"]))
outputs.append(helper.make_tensor_value_info("add_67", TensorProto.FLOAT, None))
graph = helper.make_graph(nodes, "stand_in", inputs, outputs, inits)
model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", 17)])
model.ir_version = 8
onnx.save(model, path)
)PY";

}  // namespace

// A kind the script does not know gives the regular model, so a misspelt name goes unnoticed. An
// existing file of the same kind in dir is overwritten.
std::filesystem::path make_stand_in(const std::filesystem::path& dir, const std::string& kind) {
  const std::filesystem::path path = dir / (kind + ".onnx");
  const auto made = tolvane_testing::run_python(kMaker, {kind, path.string()});
  // A failed script, for instance when numpy or onnx cannot be imported, prints its error output
  // and gives an empty path, which callers must check for.
  if (made.exit_code != 0) {
    std::fprintf(stderr, "%s", made.err.c_str());
    return {};
  }
  return path;
}

}  // namespace sunder_core::testing
