// The hit net runner against torch, and the weight tables it refuses. The fixture table has random
// weights (bench/analysis/hit_net_table.py --random tests/data/hit_net_random.table
// tests/data/hit_net_random.parity); its parity file holds inputs and torch's outputs for them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "onset_core/hit_net.hpp"
#include "tolvane_testing/fixtures.hpp"

namespace {

using onset_core::HitNet;
using onset_core::load_hit_net;
using onset_core::NetOutputs;
using onset_core::NetPatch;

std::filesystem::path data_dir() { return tolvane_testing::source_dir() / "cores/onset-core/tests/data"; }

struct ParityCase {
  NetPatch input{};
  NetOutputs output{};
};

// The layout is a 32-bit case count, then for each case its input floats and its output floats,
// with no tag in front. The file's length must match the count exactly, or the list comes back
// empty.
std::vector<ParityCase> read_parity(const std::filesystem::path& path) {
  const std::vector<std::uint8_t> bytes = tolvane_testing::read_bytes(path);
  std::vector<ParityCase> cases;
  std::uint32_t n = 0;
  if (bytes.size() < 4) return cases;
  std::memcpy(&n, bytes.data(), 4);
  const std::size_t each = 4 * (NetPatch{}.size() + NetOutputs{}.size());
  // With this equality the copies below stay within the bytes, so the loop needs no checks of its
  // own.
  if (bytes.size() != 4 + n * each) return cases;
  cases.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t* p = bytes.data() + 4 + i * each;
    std::memcpy(cases[i].input.data(), p, 4 * cases[i].input.size());
    std::memcpy(cases[i].output.data(), p + 4 * cases[i].input.size(), 4 * cases[i].output.size());
  }
  return cases;
}

// Largest difference between the runner's logits and torch's over the parity file.
float max_parity_difference(const HitNet& net, const std::vector<ParityCase>& cases) {
  // With no cases this stays 0 and would pass any bound, so callers check first that cases were
  // read.
  float worst = 0.0f;
  for (const auto& c : cases) {
    const NetOutputs got = net.run(c.input);
    for (std::size_t k = 0; k < got.size(); ++k) worst = std::max(worst, std::fabs(got[k] - c.output[k]));
  }
  return worst;
}

TEST(HitNet, MatchesTorchOnTheFixtureInputs) {
  const auto loaded = load_hit_net(tolvane_testing::read_bytes(data_dir() / "hit_net_random.table"));
  ASSERT_TRUE(loaded) << loaded.error().message;
  const auto cases = read_parity(data_dir() / "hit_net_random.parity");
  ASSERT_GE(cases.size(), 8u);
  // Torch's logits are not all alike, or a runner that ignored its input could pass.
  float spread = 0.0f;
  // The same output is compared across different inputs. Outputs that differ within one case would
  // prove nothing, since biases alone can set them apart.
  for (const auto& c : cases) spread = std::max(spread, std::fabs(c.output[0] - cases[0].output[0]));
  EXPECT_GT(spread, 0.1f);
  EXPECT_LE(max_parity_difference(*loaded, cases), 1e-4f);
  // A second pass reuses this thread's scratch and must not see what the first left there.
  EXPECT_LE(max_parity_difference(*loaded, cases), 1e-4f);
}

TEST(HitNet, BuiltInNetIsTheShippedTableAndMatchesItsParity) {
  const auto table = tolvane_testing::source_dir() / "bench/analysis/hit_net.table";
  // Without a shipped table the built-in net must be null too; only then is the rest skipped.
  if (!std::filesystem::exists(table)) {
    EXPECT_EQ(onset_core::built_in_hit_net(), nullptr);
    GTEST_SKIP() << "no shipped hit net table";
  }
  const auto loaded = load_hit_net(tolvane_testing::read_bytes(table));
  ASSERT_TRUE(loaded) << loaded.error().message;
  const HitNet* built_in = onset_core::built_in_hit_net();
  ASSERT_NE(built_in, nullptr);
  // The decisions are compared exactly, and before the parity file is looked for, so they are
  // checked even where that file is absent.
  EXPECT_EQ(built_in->decisions(), loaded->decisions());
  const auto parity = tolvane_testing::source_dir() / "bench/analysis/hit_net.parity";
  if (!std::filesystem::exists(parity)) GTEST_SKIP() << "no parity file beside the shipped table";
  const auto cases = read_parity(parity);
  ASSERT_FALSE(cases.empty());
  // The built-in net is run here, not the one just loaded from the table.
  EXPECT_LE(max_parity_difference(*built_in, cases), 1e-4f);
}

// A table written here, layer by layer, so each case breaks one thing and keeps the rest right.
struct SpecLayer {
  // The numbering differs from the frame net's: here 1 is conv2d, 2 maxpool, 4 dense and 5 the
  // flattening. Kind 3 has neither fields nor weights.
  std::uint32_t kind;
  // For conv2d: channels in and out, the two kernel sizes, the two paddings. For maxpool: the two
  // window sizes. For dense: values in and out.
  std::vector<std::uint32_t> fields;
};

struct TableSpec {
  std::string magic = "TVHN";
  std::uint32_t version = 1;
  std::vector<std::uint32_t> input = {1, 48, 40};
  // The shapes chain from 1 x 48 x 40: the convolutions make 8, 16 and 32 channels, and each pool
  // halves both sides, giving 24 x 20, 12 x 10 and 6 x 5. Flattened, 32 x 6 x 5 is the 960 that
  // the first dense layer takes; 64 and then 12 values follow.
  std::vector<SpecLayer> layers = {
      {1, {1, 8, 3, 3, 1, 1}}, {3, {}}, {2, {2, 2}},  {1, {8, 16, 3, 3, 1, 1}}, {3, {}},
      {2, {2, 2}},             {1, {16, 32, 3, 3, 1, 1}}, {3, {}}, {2, {2, 2}}, {5, {}},
      {4, {960, 64}},          {3, {}},                   {4, {64, 12}}};
  std::int64_t layer_count = -1;  // the true count unless set
  // 99 lies past the thirteen layers, so by default no weight is NaN.
  std::size_t nan_layer = 99;     // the layer whose first weight is NaN
  std::vector<float> decisions = std::vector<float>(6, 0.5f);
  std::string end = "NHVT";
};

// Weights plus one bias per output. The first convolution has 8 * 1 * 3 * 3 + 8 = 80 floats, the
// first dense layer 960 * 64 + 64 = 61504.
std::size_t weight_count(const SpecLayer& layer) {
  const auto& f = layer.fields;
  if (layer.kind == 1) return std::size_t{f[1]} * f[0] * f[2] * f[3] + f[1];
  if (layer.kind == 4) return std::size_t{f[0]} * f[1] + f[1];
  return 0;
}

// Writes header, layers, decisions and end marker back to back, in the machine's own byte order.
// The decisions come after the layers, whereas the frame net's table has its thresholds before
// them.
std::vector<std::uint8_t> encode(const TableSpec& spec) {
  std::vector<std::uint8_t> out;
  auto raw = [&](const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    out.insert(out.end(), b, b + n);
  };
  auto u32 = [&](std::uint32_t v) { raw(&v, 4); };
  auto f32 = [&](float v) { raw(&v, 4); };
  raw(spec.magic.data(), spec.magic.size());
  u32(spec.version);
  for (const auto v : spec.input) u32(v);
  // With 14 layers counted and 13 written, the first decision's bytes stand where the fourteenth
  // layer's kind is expected.
  u32(spec.layer_count >= 0 ? static_cast<std::uint32_t>(spec.layer_count) : static_cast<std::uint32_t>(spec.layers.size()));
  for (std::size_t l = 0; l < spec.layers.size(); ++l) {
    u32(spec.layers[l].kind);
    // The number of fields is not written, so a reader has to know it from the kind. A case should
    // change a field's value and leave the length of the list alone.
    for (const auto v : spec.layers[l].fields) u32(v);
    // The count follows the changed fields, so the amount of weights agrees with them even in a
    // broken layer.
    for (std::size_t k = 0; k < weight_count(spec.layers[l]); ++k) {
      f32(l == spec.nan_layer && k == 0 ? std::numeric_limits<float>::quiet_NaN() : 0.01f * static_cast<float>(k % 7) - 0.03f);
    }
  }
  for (const float d : spec.decisions) f32(d);
  raw(spec.end.data(), spec.end.size());
  return out;
}

std::vector<std::uint8_t> cut(std::vector<std::uint8_t> bytes, std::size_t keep) {
  // The min keeps a keep beyond the end from growing the table with zeros.
  bytes.resize(std::min(keep, bytes.size()));
  return bytes;
}

TEST(HitNet, RefusesBrokenTablesWithTheReason) {
  // Loading the unchanged table first shows that the refusals below come from the changes.
  const auto good = encode(TableSpec{});
  const auto loaded = load_hit_net(good);
  ASSERT_TRUE(loaded) << loaded.error().message;
  EXPECT_EQ(loaded->decisions()[0], 0.5f);

  auto with = [](const std::function<void(TableSpec&)>& change) {
    // A fresh spec for each case, so no change carries over into the next.
    TableSpec spec;
    change(spec);
    return encode(spec);
  };
  struct Case {
    const char* name;
    std::vector<std::uint8_t> table;
    const char* reason;
  };
  // Several changes also upset later layers, and the reason is the first fault met in table order.
  // The convolution put after the flattening takes 960 channels, so its place is wrong and not its
  // size. Half the table ends inside the first dense layer, which holds most of the bytes; 10
  // bytes off the end take the marker and 6 bytes of the decisions.
  const Case cases[] = {
      {"empty", {}, "does not start with TVHN"},
      {"bad magic", with([](TableSpec& s) { s.magic = "TVHM"; }), "does not start with TVHN"},
      {"bad version", with([](TableSpec& s) { s.version = 2; }), "version 2"},
      {"cut in the header", cut(good, 10), "ends inside the header"},
      {"input not the patch", with([](TableSpec& s) { s.input = {1, 48, 41}; }), "the patch is 1 x 48 x 40"},
      {"no layers", with([](TableSpec& s) { s.layers.clear(); s.layer_count = 0; }), "0 layers"},
      {"unknown layer kind", with([](TableSpec& s) { s.layers[1].kind = 9; }), "layer 2 is of unknown kind 9"},
      {"conv channels do not chain",
       with([](TableSpec& s) { s.layers[3].fields[0] = 7; }), "layer 4 (conv2d) takes 7 channels but gets 8 x 24 x 20"},
      {"padding as wide as the kernel", with([](TableSpec& s) { s.layers[0].fields[4] = 3; }), "kernel padded 3 x 1"},
      {"pool window too large",
       with([](TableSpec& s) { s.layers[8].fields = {13, 2}; }), "layer 9 (maxpool)'s 13 x 2 window does not fit"},
      {"dense size does not chain",
       with([](TableSpec& s) { s.layers[10].fields[0] = 961; }), "layer 11 (dense) takes 961 values but gets 960"},
      {"dense before flatten",
       with([](TableSpec& s) { s.layers.erase(s.layers.begin() + 9); }), "layer 10 (dense) gets 32 x 6 x 5"},
      {"conv after flatten",
       with([](TableSpec& s) { s.layers.insert(s.layers.begin() + 10, SpecLayer{1, {960, 1, 1, 1, 0, 0}}); }),
       "layer 11 (conv2d) comes after the activation was flattened"},
      {"wrong final size", with([](TableSpec& s) { s.layers[12].fields[1] = 11; }), "ends in 11 values, not 12"},
      {"ends unflattened",
       with([](TableSpec& s) { s.layers.resize(9); }), "ends in 32 x 6 x 5, not 12"},
      {"NaN weight", with([](TableSpec& s) { s.nan_layer = 3; }), "layer 4 (conv2d): weight 0 is not finite"},
      {"NaN decision",
       with([](TableSpec& s) { s.decisions[2] = std::numeric_limits<float>::quiet_NaN(); }), "decision 2 is not finite"},
      {"cut in the weights", cut(good, good.size() / 2), "layer 11 (dense) needs"},
      {"more layers counted than written", with([](TableSpec& s) { s.layer_count = 14; }), "layer 14"},
      {"cut in the decisions", cut(good, good.size() - 10), "ends inside the decisions"},
      {"missing end marker", cut(good, good.size() - 4), "end marker NHVT is missing"},
      {"wrong end marker", with([](TableSpec& s) { s.end = "NHVX"; }), "end marker NHVT is missing"},
      {"trailing bytes", with([](TableSpec& s) { s.end = "NHVT\n"; }), "1 bytes follow the end marker"},
  };
  for (const auto& c : cases) {
    const auto result = load_hit_net(c.table);
    // Stops at the first table that loads, because there is then no error to read.
    ASSERT_FALSE(result) << c.name;
    // The reason only has to occur somewhere in the message, so a case may quote just the part
    // that tells its fault from the others.
    EXPECT_NE(result.error().message.find(c.reason), std::string::npos)
        << c.name << ": " << result.error().message;
  }
}

}  // namespace
