#include "onset_core/hit_net.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>

#include "percussion/net/built_in_table.hpp"
#include "percussion/table_reader.hpp"

namespace onset_core {

struct HitNet::Layer {
  enum class Kind : std::uint32_t { Conv2d = 1, MaxPool = 2, Relu = 3, Dense = 4, Flatten = 5 };
  // An activation: channels x height x width, or a flat vector of `channels` values.
  struct Shape {
    std::size_t channels = 0, height = 0, width = 0;
    bool flat = false;
    std::size_t size() const { return channels * height * width; }
  };
  Kind kind{};
  Shape in, out;
  std::size_t kh = 0, kw = 0, pad_h = 0, pad_w = 0;
  // Conv2d: [out][in][kh][kw] as written. Dense: [in][out], turned from the table's [out][in] so the
  // inner loop runs along the outputs and vectorises without reordering sums.
  std::vector<float> weights;
  std::vector<float> bias;
};

namespace {

using Layer = HitNet::Layer;
using Kind = Layer::Kind;
using Shape = Layer::Shape;

constexpr std::uint32_t kVersion = 1;
constexpr std::size_t kMaxLayers = 64;
// Far above any net the patch can feed; they keep the size arithmetic away from overflow.
constexpr std::uint32_t kMaxChannels = 4096;
constexpr std::uint32_t kMaxKernel = 15;
constexpr std::uint32_t kMaxDense = 1u << 16;
constexpr std::size_t kMaxScratch = std::size_t{1} << 22;  // floats per scratch buffer

base_core::unexpected<HitNetError> refuse(std::string message) {
  return base_core::unexpected(HitNetError{"not a hit net table: " + std::move(message)});
}

const char* kind_name(Kind kind) {
  switch (kind) {
    case Kind::Conv2d: return "conv2d";
    case Kind::MaxPool: return "maxpool";
    case Kind::Relu: return "relu";
    case Kind::Dense: return "dense";
    case Kind::Flatten: return "flatten";
  }
  return "?";
}

std::string shape_text(const Shape& s) {
  if (s.flat) return std::to_string(s.channels) + " values";
  return std::to_string(s.channels) + " x " + std::to_string(s.height) + " x " + std::to_string(s.width);
}

// Reads one layer's header and weights, checks them against the activation it gets, and sets its
// output shape.
base_core::expected<Layer, HitNetError> read_layer(TableReader& reader, std::size_t index, const Shape& in) {
  const std::string where = "layer " + std::to_string(index + 1);
  std::uint32_t kind = 0;
  if (!reader.u32(kind)) return refuse("it ends inside " + where);
  if (kind < 1 || kind > 5) return refuse(where + " is of unknown kind " + std::to_string(kind));
  Layer layer;
  layer.kind = static_cast<Kind>(kind);
  layer.in = in;
  const std::string name = where + " (" + kind_name(layer.kind) + ")";
  auto read_fields = [&](std::uint32_t* fields, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      if (!reader.u32(fields[i])) return false;
    }
    return true;
  };
  auto read_weights = [&](std::size_t weight_count, std::size_t bias_count) -> base_core::expected<void, HitNetError> {
    const std::size_t left = reader.left();
    std::optional<std::size_t> bad_weight, bad_bias;
    if (!reader.floats(weight_count, layer.weights, bad_weight) || !reader.floats(bias_count, layer.bias, bad_bias)) {
      return refuse(name + " needs " + std::to_string(4 * (weight_count + bias_count)) + " bytes of weights, " +
                    std::to_string(left) + " are left");
    }
    if (bad_weight) return refuse(name + ": weight " + std::to_string(*bad_weight) + " is not finite");
    if (bad_bias) return refuse(name + ": bias " + std::to_string(*bad_bias) + " is not finite");
    return {};
  };

  switch (layer.kind) {
    case Kind::Conv2d: {
      std::uint32_t f[6] = {};  // in, out, kh, kw, pad_h, pad_w
      if (!read_fields(f, 6)) return refuse("it ends inside " + name);
      if (in.flat) return refuse(name + " comes after the activation was flattened");
      if (f[0] != in.channels) {
        return refuse(name + " takes " + std::to_string(f[0]) + " channels but gets " + shape_text(in));
      }
      if (f[1] == 0 || f[1] > kMaxChannels) return refuse(name + " has " + std::to_string(f[1]) + " output channels");
      if (f[2] == 0 || f[3] == 0 || f[2] > kMaxKernel || f[3] > kMaxKernel || f[4] >= f[2] || f[5] >= f[3]) {
        return refuse(name + " has a " + std::to_string(f[2]) + " x " + std::to_string(f[3]) + " kernel padded " +
                      std::to_string(f[4]) + " x " + std::to_string(f[5]));
      }
      layer.kh = f[2], layer.kw = f[3], layer.pad_h = f[4], layer.pad_w = f[5];
      if (in.height + 2 * layer.pad_h < layer.kh || in.width + 2 * layer.pad_w < layer.kw) {
        return refuse(name + "'s kernel is larger than its padded input " + shape_text(in));
      }
      layer.out = {f[1], in.height + 2 * layer.pad_h - layer.kh + 1, in.width + 2 * layer.pad_w - layer.kw + 1, false};
      TRY_VOID(read_weights(std::size_t{f[1]} * f[0] * layer.kh * layer.kw, f[1]));
      break;
    }
    case Kind::MaxPool: {
      std::uint32_t f[2] = {};
      if (!read_fields(f, 2)) return refuse("it ends inside " + name);
      if (in.flat) return refuse(name + " comes after the activation was flattened");
      if (f[0] == 0 || f[1] == 0 || f[0] > in.height || f[1] > in.width) {
        return refuse(name + "'s " + std::to_string(f[0]) + " x " + std::to_string(f[1]) + " window does not fit " +
                      shape_text(in));
      }
      layer.kh = f[0], layer.kw = f[1];
      layer.out = {in.channels, in.height / layer.kh, in.width / layer.kw, false};
      break;
    }
    case Kind::Relu:
      layer.out = in;
      break;
    case Kind::Flatten:
      layer.out = {in.size(), 1, 1, true};
      break;
    case Kind::Dense: {
      std::uint32_t f[2] = {};  // in, out
      if (!read_fields(f, 2)) return refuse("it ends inside " + name);
      if (!in.flat) return refuse(name + " gets " + shape_text(in) + " that was not flattened");
      if (f[0] != in.size()) return refuse(name + " takes " + std::to_string(f[0]) + " values but gets " + shape_text(in));
      if (f[1] == 0 || f[1] > kMaxDense) return refuse(name + " has " + std::to_string(f[1]) + " outputs");
      layer.out = {f[1], 1, 1, true};
      std::vector<float> rows;  // [out][in] as written
      TRY_VOID(read_weights(std::size_t{f[0]} * f[1], f[1]));
      rows.swap(layer.weights);
      layer.weights.resize(rows.size());
      for (std::size_t o = 0; o < f[1]; ++o) {
        for (std::size_t i = 0; i < f[0]; ++i) layer.weights[i * f[1] + o] = rows[o * f[0] + i];
      }
      break;
    }
  }
  return layer;
}

// Floats each layer needs in the scratch buffers: a convolution reads a zero-padded copy of its
// input and writes rows as wide as that copy before they are trimmed.
std::size_t scratch_floats(const Layer& layer) {
  std::size_t need = std::max(layer.in.size(), layer.out.size());
  if (layer.kind == Kind::Conv2d) {
    const std::size_t padded_w = layer.in.width + 2 * layer.pad_w;
    const std::size_t padded_h = layer.in.height + 2 * layer.pad_h;
    need = std::max(need, layer.in.channels * padded_h * padded_w + layer.kw);
    need = std::max(need, layer.out.channels * layer.out.height * padded_w);
  }
  return need;
}

void relu(float* x, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) x[i] = std::max(x[i], 0.0f);
}

// The net's kernels: all nine taps in one pass, so each output is loaded and stored once per input
// channel instead of once per tap. The sums run in the same order as the general loop's.
void add_taps_3x3(float* dst, const float* src, const float* k, std::size_t run, std::size_t pw) {
  const float* r0 = src;
  const float* r1 = src + pw;
  const float* r2 = src + 2 * pw;
  for (std::size_t j = 0; j < run; ++j) {
    float acc = dst[j];
    acc += k[0] * r0[j];
    acc += k[1] * r0[j + 1];
    acc += k[2] * r0[j + 2];
    acc += k[3] * r1[j];
    acc += k[4] * r1[j + 1];
    acc += k[5] * r1[j + 2];
    acc += k[6] * r2[j];
    acc += k[7] * r2[j + 1];
    acc += k[8] * r2[j + 2];
    dst[j] = acc;
  }
}

// With the input copied into a zero-padded frame of width pw, output (y, x) of tap (ky, kx) reads
// padded (y + ky, x + kx): one run over all output rows at once, as wide as the padded frame, with
// no edge cases. The pw - width_out columns at each row's end are junk and trimmed afterwards.
void conv2d(const Layer& l, const float* in, float* padded, float* out) {
  const std::size_t ci = l.in.channels, h = l.in.height, w = l.in.width;
  const std::size_t ph = h + 2 * l.pad_h, pw = w + 2 * l.pad_w;
  const std::size_t co = l.out.channels, ho = l.out.height, wo = l.out.width;
  const std::size_t plane_in = ph * pw, run = ho * pw;
  std::fill(padded, padded + ci * plane_in + l.kw, 0.0f);
  for (std::size_t c = 0; c < ci; ++c) {
    for (std::size_t y = 0; y < h; ++y) {
      std::copy_n(in + (c * h + y) * w, w, padded + c * plane_in + (y + l.pad_h) * pw + l.pad_w);
    }
  }
  for (std::size_t o = 0; o < co; ++o) {
    float* dst = out + o * run;
    std::fill(dst, dst + run, l.bias[o]);
    for (std::size_t c = 0; c < ci; ++c) {
      const float* k = l.weights.data() + (o * ci + c) * l.kh * l.kw;
      const float* src = padded + c * plane_in;
      if (l.kh == 3 && l.kw == 3) {
        add_taps_3x3(dst, src, k, run, pw);
        continue;
      }
      for (std::size_t ky = 0; ky < l.kh; ++ky) {
        for (std::size_t kx = 0; kx < l.kw; ++kx) {
          const float tap = k[ky * l.kw + kx];
          const float* from = src + ky * pw + kx;
          for (std::size_t j = 0; j < run; ++j) dst[j] += tap * from[j];
        }
      }
    }
  }
  // Trim the junk columns; every row moves down or stays, so a forward copy is safe.
  for (std::size_t r = 0; r < co * ho; ++r) {
    std::memmove(out + r * wo, out + r * pw, wo * sizeof(float));
  }
}

void max_pool(const Layer& l, const float* in, float* out) {
  const std::size_t h = l.in.height, w = l.in.width, ho = l.out.height, wo = l.out.width;
  for (std::size_t c = 0; c < l.in.channels; ++c) {
    const float* src = in + c * h * w;
    for (std::size_t y = 0; y < ho; ++y) {
      for (std::size_t x = 0; x < wo; ++x) {
        float best = src[(y * l.kh) * w + x * l.kw];
        for (std::size_t ky = 0; ky < l.kh; ++ky) {
          for (std::size_t kx = 0; kx < l.kw; ++kx) best = std::max(best, src[(y * l.kh + ky) * w + x * l.kw + kx]);
        }
        out[(c * ho + y) * wo + x] = best;
      }
    }
  }
}

void dense(const Layer& l, const float* in, float* out) {
  const std::size_t ni = l.in.size(), no = l.out.size();
  std::copy(l.bias.begin(), l.bias.end(), out);
  for (std::size_t i = 0; i < ni; ++i) {
    const float x = in[i];
    if (x == 0.0f) continue;  // most inputs after a relu; skipping them changes no sum
    const float* row = l.weights.data() + i * no;
    for (std::size_t o = 0; o < no; ++o) out[o] += x * row[o];
  }
}

}  // namespace

HitNet::HitNet() = default;
HitNet::~HitNet() = default;
HitNet::HitNet(HitNet&&) noexcept = default;
HitNet& HitNet::operator=(HitNet&&) noexcept = default;

NetOutputs HitNet::run(const NetPatch& patch) const {
  // Per thread, so nets run on several threads at once; sized once for the largest net seen.
  thread_local std::vector<float> ping, pong, padded;
  const std::size_t need = std::max(scratch_floats_, patch.size());
  if (ping.size() < need) {
    ping.resize(need);
    pong.resize(need);
    padded.resize(need);
  }
  float* x = ping.data();
  float* y = pong.data();
  std::copy(patch.begin(), patch.end(), x);
  for (const auto& layer : layers_) {
    switch (layer->kind) {
      case Kind::Relu: relu(x, layer->in.size()); continue;
      case Kind::Flatten: continue;
      case Kind::Conv2d: conv2d(*layer, x, padded.data(), y); break;
      case Kind::MaxPool: max_pool(*layer, x, y); break;
      case Kind::Dense: dense(*layer, x, y); break;
    }
    std::swap(x, y);
  }
  NetOutputs outputs{};
  std::copy_n(x, outputs.size(), outputs.begin());
  return outputs;
}

base_core::expected<HitNet, HitNetError> load_hit_net(std::span<const std::uint8_t> table) {
  TableReader reader(table);
  if (!reader.tag("TVHN")) return refuse("it does not start with TVHN");
  std::uint32_t version = 0, channels = 0, height = 0, width = 0, layer_count = 0;
  if (!reader.u32(version)) return refuse("it ends inside the header");
  if (version != kVersion) return refuse("version " + std::to_string(version) + ", only 1 is read");
  if (!reader.u32(channels) || !reader.u32(height) || !reader.u32(width) || !reader.u32(layer_count)) {
    return refuse("it ends inside the header");
  }
  if (channels != 1 || height != kNetBands || width != kNetFrames) {
    return refuse("its input is " + std::to_string(channels) + " x " + std::to_string(height) + " x " +
                  std::to_string(width) + ", the patch is 1 x " + std::to_string(kNetBands) + " x " +
                  std::to_string(kNetFrames));
  }
  if (layer_count == 0 || layer_count > kMaxLayers) {
    return refuse(std::to_string(layer_count) + " layers, 1 to " + std::to_string(kMaxLayers) + " are read");
  }
  HitNet net;
  Shape shape{1, kNetBands, kNetFrames, false};
  for (std::size_t i = 0; i < layer_count; ++i) {
    Layer layer = TRY(read_layer(reader, i, shape));
    const std::size_t scratch = scratch_floats(layer);
    if (scratch > kMaxScratch) {
      return refuse("layer " + std::to_string(i + 1) + " makes " + shape_text(layer.out) + ", more than the net can hold");
    }
    shape = layer.out;
    net.scratch_floats_ = std::max(net.scratch_floats_, scratch);
    net.layers_.push_back(std::make_unique<Layer>(std::move(layer)));
  }
  if (!shape.flat || shape.size() != kNetOutputs) {
    return refuse("the net ends in " + shape_text(shape) + ", not " + std::to_string(kNetOutputs) + " values");
  }
  std::vector<float> decisions;
  std::optional<std::size_t> bad;
  if (!reader.floats(kNetClassCount, decisions, bad)) return refuse("it ends inside the decisions");
  if (bad) return refuse("decision " + std::to_string(*bad) + " is not finite");
  std::copy(decisions.begin(), decisions.end(), net.decisions_.begin());
  if (!reader.tag("NHVT")) return refuse("the end marker NHVT is missing after the decisions");
  if (reader.left() != 0) return refuse(std::to_string(reader.left()) + " bytes follow the end marker");
  return net;
}

const HitNet* built_in_hit_net() {
  static const std::optional<HitNet> net = []() -> std::optional<HitNet> {
    const std::span<const std::uint8_t> table = built_in_hit_net_table();
    if (table.empty()) return std::nullopt;
    auto loaded = load_hit_net(table);
    if (!loaded) return std::nullopt;  // the tests load the shipped table and name the reason
    return std::move(loaded).value();
  }();
  return net ? &*net : nullptr;
}

}  // namespace onset_core
