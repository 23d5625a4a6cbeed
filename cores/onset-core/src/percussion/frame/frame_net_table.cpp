// Reading and checking the frame net's weight table "TVFN" (its layout: bench/analysis/frame_net.py).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>

#include "onset_core/frame_net.hpp"
#include "percussion/frame/frame_net_plan.hpp"
#include "percussion/table_reader.hpp"

namespace onset_core {

namespace {

using Plan = FrameNet::Plan;
using FrontStep = Plan::FrontStep;
using FrameStep = Plan::FrameStep;

// A table of another version is refused outright in load_frame_net, so changing the layout means
// changing this number too.
constexpr std::uint32_t kVersion = 1;
constexpr std::size_t kMaxLayers = 256;
constexpr std::uint32_t kMaxNameBytes = 64;
// Far above any net a desktop runs; they keep the size arithmetic away from overflow.
constexpr std::uint32_t kMaxChannels = 1024;
constexpr std::uint32_t kMaxKernel = 15;
// With a kernel of 15 the longest reach is 4096 * 7 = 28672 frames, and a run's ring holds that
// many rows plus one tile.
constexpr std::uint32_t kMaxDilation = 4096;
constexpr std::uint32_t kMaxWidth = 1u << 14;            // values of a frame
constexpr std::size_t kMaxFrontFloats = std::size_t{1} << 16;  // channels x bands of a front activation

// These numbers are the codes stored in the table, so they can't be renumbered. read_layer's range
// check relies on Conv2d being the lowest, Conv1d the highest and no gaps between them.
enum Kind : std::uint32_t { Conv2d = 1, MaxPoolBands = 2, Relu = 3, FlattenFrames = 4, Conv1d = 5 };

// The result converts to the error side of whichever expected type the caller returns, so every
// reader here can return it directly. Messages continue the prefix, hence their lower-case start.
base_core::unexpected<FrameNetError> refuse(std::string message) {
  return base_core::unexpected(FrameNetError{"not a frame net table: " + std::move(message)});
}

const char* kind_name(std::uint32_t kind) {
  switch (kind) {
    case Conv2d: return "conv2d";
    case MaxPoolBands: return "maxpool_bands";
    case Relu: return "relu";
    case FlattenFrames: return "flatten_frames";
    case Conv1d: return "conv1d";
  }
  return "?";
}

// The activation between two layers: channels x bands before the flattening, a row of values after.
struct Shape {
  // After the flattening, channels holds the whole row and bands is 1, so width() is right in both
  // forms: 32 channels x 10 bands become 320 x 1.
  std::size_t channels = 0, bands = 0;
  bool flat = false;
  std::size_t width() const { return channels * bands; }
};

std::string shape_text(const Shape& s) {
  if (s.flat) return std::to_string(s.channels) + " values a frame";
  return std::to_string(s.channels) + " channels x " + std::to_string(s.bands) + " bands";
}

// At most one of front and frame is set. When both are empty the layer was the flattening, which
// has no step of its own; load_frame_net tells the three cases apart that way.
struct LayerRead {
  std::optional<FrontStep> front;
  std::optional<FrameStep> frame;
  Shape out;
};

// Weights come first and the biases follow directly, four bytes a value. A 16 to 32 channel 3 x 3
// convolution has 4608 weights and 32 biases, so it needs 18560 bytes.
base_core::expected<void, FrameNetError> read_weights(TableReader& reader, const std::string& name,
                                                      std::size_t weight_count, std::size_t bias_count,
                                                      std::vector<float>& weights, std::vector<float>& bias) {
  // Taken before the first read, so that the message gives what was there for weights and biases
  // together.
  const std::size_t left = reader.left();
  std::optional<std::size_t> bad_weight, bad_bias;
  if (!reader.floats(weight_count, weights, bad_weight) || !reader.floats(bias_count, bias, bad_bias)) {
    return refuse(name + " needs " + std::to_string(4 * (weight_count + bias_count)) + " bytes of weights, " +
                  std::to_string(left) + " are left");
  }
  // Finite weights also keep the run's shortcut exact: the frame layers skip inputs that are 0,
  // and 0 times an infinity or NaN would not have been 0.
  if (bad_weight) return refuse(name + ": weight " + std::to_string(*bad_weight) + " is not finite");
  if (bad_bias) return refuse(name + ": bias " + std::to_string(*bad_bias) + " is not finite");
  return {};
}

// Reads one layer's code, its fields and then its weights, checking them against the shape the
// previous layer left. It consumes exactly the layer's bytes, so the next call starts at the next
// layer's code, and it leaves the plan to the caller.
base_core::expected<LayerRead, FrameNetError> read_layer(TableReader& reader, std::size_t index, const Shape& in) {
  const std::string where = "layer " + std::to_string(index + 1);
  std::uint32_t kind = 0;
  if (!reader.u32(kind)) return refuse("it ends inside " + where);
  if (kind < Conv2d || kind > Conv1d) return refuse(where + " is of unknown kind " + std::to_string(kind));
  const std::string name = where + " (" + kind_name(kind) + ")";
  const bool wants_flat = kind == Conv1d;
  // Relu is in neither group because it runs on both shapes. Flattening counts as needing bands,
  // so a second one is refused.
  const bool wants_bands = kind == Conv2d || kind == MaxPoolBands || kind == FlattenFrames;
  if (wants_bands && in.flat) return refuse(name + " comes after the frames were flattened");
  if (wants_flat && !in.flat) return refuse(name + " gets " + shape_text(in) + " that were not flattened");

  LayerRead read;
  switch (kind) {
    case Conv2d: {
      std::uint32_t f[6] = {};  // in, out, kh, kw, pad_h, pad_w
      if (!reader.u32s(f, 6)) return refuse("it ends inside " + name);
      if (f[0] != in.channels) {
        return refuse(name + " takes " + std::to_string(f[0]) + " channels but gets " + shape_text(in));
      }
      if (f[1] == 0 || f[1] > kMaxChannels) return refuse(name + " has " + std::to_string(f[1]) + " output channels");
      // The even test also refuses a kernel of 0. Half the kernel as padding keeps the size: with
      // kernel 5 and padding 2, 40 bands give 40 + 4 - 5 + 1 = 40. conv2d derives its padding from
      // the kernel alone, so a table with other padding would not get what it asks for.
      if (f[2] % 2 == 0 || f[3] % 2 == 0 || f[2] > kMaxKernel || f[3] > kMaxKernel || f[4] != f[2] / 2 ||
          f[5] != f[3] / 2) {
        return refuse(name + " has a " + std::to_string(f[2]) + " x " + std::to_string(f[3]) + " kernel padded " +
                      std::to_string(f[4]) + " x " + std::to_string(f[5]) +
                      "; only odd kernels padded to keep the size are run");
      }
      FrontStep step;
      step.kind = FrontStep::Kind::Conv;
      step.channels_in = f[0], step.channels_out = f[1], step.bands_in = step.bands_out = in.bands;
      step.kh = f[2], step.kw = f[3];
      // Starting the product with a size_t makes all of it size_t arithmetic rather than 32-bit.
      // The weights stay in the table's order, which is the one conv2d indexes.
      TRY_VOID(read_weights(reader, name, std::size_t{f[1]} * f[0] * f[2] * f[3], f[1], step.weights, step.bias));
      read.out = {f[1], in.bands, false};
      read.front = std::move(step);
      break;
    }
    case MaxPoolBands: {
      std::uint32_t factor = 0;
      if (!reader.u32(factor)) return refuse("it ends inside " + name);
      // A factor above the band count would leave 0 bands for the next layer.
      if (factor == 0 || factor > in.bands) {
        return refuse(name + " merges " + std::to_string(factor) + " bands of " + shape_text(in));
      }
      FrontStep step;
      step.kind = FrontStep::Kind::Pool;
      step.factor = factor;
      step.channels_in = step.channels_out = in.channels;
      // The division drops a remainder: 81 bands merged by 2 give 40, and the last band is not
      // read by the pooling.
      step.bands_in = in.bands, step.bands_out = in.bands / factor;
      read.out = {in.channels, step.bands_out, false};
      read.front = std::move(step);
      break;
    }
    // The shape decides which list the step joins, since the front and the rows after the
    // flattening are stored differently.
    case Relu:
      if (in.flat) {
        FrameStep step;
        step.kind = FrameStep::Kind::Relu;
        step.width_in = step.width_out = in.width();
        read.frame = std::move(step);
      } else {
        FrontStep step;
        step.kind = FrontStep::Kind::Relu;
        step.channels_in = step.channels_out = in.channels;
        step.bands_in = step.bands_out = in.bands;
        read.front = std::move(step);
      }
      read.out = in;
      break;
    case FlattenFrames:
      if (in.width() > kMaxWidth) return refuse(name + " makes " + std::to_string(in.width()) + " values a frame");
      // Only the shape changes here; run_block does the copying, with band b of channel c landing
      // at value c * bands + b.
      read.out = {in.width(), 1, true};
      break;
    case Conv1d: {
      std::uint32_t f[5] = {};  // in, out, kernel, dilation, residual
      if (!reader.u32s(f, 5)) return refuse("it ends inside " + name);
      if (f[0] != in.width()) {
        return refuse(name + " takes " + std::to_string(f[0]) + " values but gets " + shape_text(in));
      }
      if (f[1] == 0 || f[1] > kMaxWidth) return refuse(name + " has " + std::to_string(f[1]) + " outputs");
      if (f[2] % 2 == 0 || f[2] > kMaxKernel || f[3] == 0 || f[3] > kMaxDilation) {
        return refuse(name + " has kernel " + std::to_string(f[2]) + " dilated " + std::to_string(f[3]) +
                      "; only odd kernels up to " + std::to_string(kMaxKernel) + " are run");
      }
      if (f[4] > 1) return refuse(name + "'s residual flag is " + std::to_string(f[4]));
      // run_sequence_conv adds output o onto value o of the same row, which needs equal widths.
      if (f[4] == 1 && f[0] != f[1]) {
        return refuse(name + " adds its input of " + std::to_string(f[0]) + " values to its " + std::to_string(f[1]) +
                      " outputs");
      }
      FrameStep step;
      step.kind = FrameStep::Kind::Conv;
      step.width_in = f[0], step.width_out = f[1], step.kernel = f[2], step.dilation = f[3];
      step.residual = f[4] == 1;
      std::vector<float> rows;  // [out][in][tap] as written
      TRY_VOID(read_weights(reader, name, std::size_t{f[1]} * f[0] * f[2], f[1], rows, step.bias));
      step.weights.resize(rows.size());
      // Example with 2 inputs, 3 outputs and 3 taps: output 1, input 0, tap 2 is read from (1 * 2
      // + 0) * 3 + 2 = 8 and stored at (2 * 2 + 0) * 3 + 1 = 13.
      for (std::size_t o = 0; o < f[1]; ++o) {
        for (std::size_t i = 0; i < f[0]; ++i) {
          for (std::size_t j = 0; j < f[2]; ++j) step.weights[(j * f[0] + i) * f[1] + o] = rows[(o * f[0] + i) * f[2] + j];
        }
      }
      read.out = {f[1], 1, true};
      read.frame = std::move(step);
      break;
    }
  }
  return read;
}

// Outputs must come in the order of kFrameNetOutputNames, because picking and the logits are both
// indexed by position; a table with the right names in another order is refused.
base_core::expected<void, FrameNetError> read_outputs(TableReader& reader,
                                                      std::array<FrameNetPicking, kFrameNetOutputs>& picking) {
  std::uint32_t count = 0;
  if (!reader.u32(count)) return refuse("it ends inside the header");
  if (count != kFrameNetOutputs) {
    return refuse(std::to_string(count) + " outputs, the analysis reads " + std::to_string(kFrameNetOutputs));
  }
  for (std::size_t i = 0; i < kFrameNetOutputs; ++i) {
    const std::string where = "output " + std::to_string(i);
    std::uint32_t length = 0;
    std::string name;
    if (!reader.u32(length)) return refuse("it ends inside the name of " + where);
    if (length > kMaxNameBytes) return refuse(where + "'s name is " + std::to_string(length) + " bytes long");
    if (!reader.text(length, name)) return refuse("it ends inside the name of " + where);
    if (name != kFrameNetOutputNames[i]) {
      return refuse(where + " is \"" + name + "\", the analysis expects \"" + std::string(kFrameNetOutputNames[i]) + "\"");
    }
    FrameNetPicking& p = picking[i];
    if (!reader.f32(p.threshold) || !reader.f32(p.min_gap_frames)) return refuse("it ends inside " + where + "'s picking");
    if (!std::isfinite(p.threshold)) return refuse(name + "'s threshold is not finite");
    // NaN would pass the comparison with 0, so finiteness is tested separately. A gap of exactly 0
    // is allowed.
    if (!std::isfinite(p.min_gap_frames) || p.min_gap_frames < 0.0f) {
      return refuse(name + "'s minimum gap is " + std::to_string(p.min_gap_frames) + " frames");
    }
  }
  return {};
}

}  // namespace

// Fields are read strictly in table order: header, outputs, layers, end marker. The first failure
// returns, and the net gets its plan only once everything has been checked.
base_core::expected<FrameNet, FrameNetError> load_frame_net(std::span<const std::uint8_t> table) {
  TableReader reader(table);
  if (!reader.tag("TVFN")) return refuse("it does not start with TVFN");
  std::uint32_t version = 0, channels = 0, bands = 0;
  if (!reader.u32(version)) return refuse("it ends inside the header");
  if (version != kVersion) return refuse("version " + std::to_string(version) + ", only 1 is read");
  if (!reader.u32(channels) || !reader.u32(bands)) return refuse("it ends inside the header");
  // run_block starts the front from these two constants, not from the table, so the sizes have to
  // agree here.
  if (channels != kFrameChannels || bands != kFrameBands) {
    return refuse("its input is " + std::to_string(channels) + " x " + std::to_string(bands) + ", the spectrogram is " +
                  std::to_string(kFrameChannels) + " x " + std::to_string(kFrameBands));
  }
  FrameNet net;
  TRY_VOID(read_outputs(reader, net.picking_));
  std::uint32_t layer_count = 0;
  if (!reader.u32(layer_count)) return refuse("it ends before the layer count");
  if (layer_count == 0 || layer_count > kMaxLayers) {
    return refuse(std::to_string(layer_count) + " layers, 1 to " + std::to_string(kMaxLayers) + " are read");
  }

  auto plan = std::make_unique<Plan>();
  Shape shape{kFrameChannels, kFrameBands, false};
  // The front's buffers also receive the spectrogram itself, so its size counts even when every
  // layer's output is smaller.
  plan->front_floats = shape.width();
  for (std::size_t i = 0; i < layer_count; ++i) {
    LayerRead layer = TRY(read_layer(reader, i, shape));
    if (layer.front) {
      if (layer.out.width() > kMaxFrontFloats) {
        return refuse("layer " + std::to_string(i + 1) + " makes " + shape_text(layer.out) + ", more than the net can hold");
      }
      // Halos add up, since each convolution reads kw / 2 frames further out of the one before:
      // three kernels 3 wide need 3 frames a side. Relu and pooling have kw 0 and add nothing.
      plan->front_halo += layer.front->kw / 2;
      plan->front_floats = std::max(plan->front_floats, layer.out.width());
      plan->front.push_back(std::move(*layer.front));
    } else if (layer.frame) {
      FrameStep& step = *layer.frame;
      // Layers that read only their own frame run inside the front's blocks, so the song-long
      // buffer is as wide as the first layer that reads other frames, not as the flattened front.
      if (plan->sequence.empty() && step.reach() == 0) {
        plan->per_frame_width = std::max(plan->per_frame_width, step.width_out);
        plan->per_frame.push_back(std::move(step));
      } else {
        // The buffer first receives the input rows of this layer, so its width starts from them.
        if (plan->sequence.empty()) plan->sequence_width = step.width_in;
        // Layers rewrite the rows in place at one stride, which must fit the widest: 64 to 96 to
        // 32 values needs 96.
        plan->sequence_width = std::max(plan->sequence_width, step.width_out);
        // A maximum, not a sum like the front's halo, because each layer finishes the whole song
        // before the next starts. Reaches of 8 and 32 need 32 rows, to which the run adds a tile
        // of 16.
        plan->sequence_reach = std::max(plan->sequence_reach, step.reach());
        plan->sequence.push_back(std::move(step));
      }
    } else {
      plan->flat_width = layer.out.width();
      // Plain assignment is enough: there is only one flattening, and no per-frame layer can
      // precede it.
      plan->per_frame_width = plan->flat_width;
    }
    shape = layer.out;
  }
  if (!shape.flat) return refuse("the frames are never flattened");
  // run_plan copies this many values from the start of each final row as the logits.
  if (shape.width() != kFrameNetOutputs) {
    return refuse("the net ends in " + shape_text(shape) + ", not " + std::to_string(kFrameNetOutputs));
  }
  // With no sequence layers, the per-frame results go straight into the song's rows, which still
  // need a stride.
  if (plan->sequence.empty()) plan->sequence_width = kFrameNetOutputs;
  // Together with the check for leftover bytes, this catches a table whose layer sizes disagree
  // with its data.
  if (!reader.tag("NFVT")) return refuse("the end marker NFVT is missing after the layers");
  if (reader.left() != 0) return refuse(std::to_string(reader.left()) + " bytes follow the end marker");
  net.plan_ = std::move(plan);
  return net;
}

}  // namespace onset_core
