// The frame net runner against torch, blocks that change nothing, and the tables it refuses. The
// fixture is a small net of the real net's layer kinds with random weights (bench/analysis/
// frame_net.py random --small --frames 300 tests/data/frame_net_small.table
// tests/data/frame_net_small.parity); its parity file holds inputs and torch's logits for them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "onset_core/frame_net.hpp"
#include "tolvane_testing/fixtures.hpp"

namespace {

using onset_core::FrameNet;
using onset_core::FrameSpectrogram;
using onset_core::kFrameNetOutputNames;
using onset_core::kFrameNetOutputs;
using onset_core::kFrameValues;
using onset_core::load_frame_net;

std::filesystem::path data_dir() { return tolvane_testing::source_dir() / "cores/onset-core/tests/data"; }

// One song's spectrogram with the logits expected for it, kFrameNetOutputs of them for each frame,
// frame after frame.
struct ParityCase {
  FrameSpectrogram input;
  std::vector<float> logits;
};

// The layout is a four-byte tag, then the case count, values per frame and outputs per frame as
// 32-bit integers, then for each case its frame count, its inputs and its logits. A file that does
// not fit gives an empty list, so callers must assert on the number of cases before they use one.
std::vector<ParityCase> read_parity(const std::filesystem::path& path) {
  const std::vector<std::uint8_t> bytes = tolvane_testing::read_bytes(path);
  std::vector<ParityCase> cases;
  std::size_t at = 0;
  // Both readers move the position on even when too few bytes are left, and give zeros in that
  // case. The overrun is not reported here; it shows in the position check after the loop.
  auto u32 = [&] {
    std::uint32_t v = 0;
    if (at + 4 <= bytes.size()) std::memcpy(&v, bytes.data() + at, 4);
    at += 4;
    return v;
  };
  auto floats = [&](std::size_t n) {
    std::vector<float> v(n);
    if (at + 4 * n <= bytes.size()) std::memcpy(v.data(), bytes.data() + at, 4 * n);
    at += 4 * n;
    return v;
  };
  // Sixteen bytes hold the tag and the three header integers, so the header reads below stay
  // within the file.
  if (bytes.size() < 16 || std::memcmp(bytes.data(), "TVFP", 4) != 0) return cases;
  at = 4;
  const std::uint32_t count = u32();
  // The evaluation order of || matters: the first call reads the values per frame, the second the
  // outputs per frame.
  if (u32() != kFrameValues || u32() != kFrameNetOutputs) return cases;
  // Stopping at the end of the bytes keeps a count that is too large from adding empty cases.
  for (std::uint32_t i = 0; i < count && at < bytes.size(); ++i) {
    ParityCase c;
    c.input.frames = u32();
    c.input.values = floats(c.input.frames * kFrameValues);
    c.logits = floats(c.input.frames * kFrameNetOutputs);
    cases.push_back(std::move(c));
  }
  // The position must land exactly on the end: beyond it the last case was cut short, before it
  // bytes were left over. Either way the cases read so far are dropped.
  if (at != bytes.size()) cases.clear();
  return cases;
}

FrameNet fixture_net() {
  auto loaded = load_frame_net(tolvane_testing::read_bytes(data_dir() / "frame_net_small.table"));
  // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and so do not
  // compile in a function that returns one. The same holds in logits_of.
  EXPECT_TRUE(loaded) << loaded.error().message;
  return std::move(loaded).value();
}

// Runs the net without a cancel token, block frames at a time. A failed run is recorded as a test
// failure and gives an empty vector, which differs from any real song's logits.
std::vector<float> logits_of(const FrameNet& net, const FrameSpectrogram& input, std::size_t block) {
  auto out = net.run(input, nullptr, block);
  EXPECT_TRUE(out.has_value());
  if (!out) return {};
  EXPECT_EQ(out->frames, input.frames);
  return std::move(out->logits);
}

float max_difference(const std::vector<float>& a, const std::vector<float>& b) {
  // A size mismatch counts as infinitely far apart, so it fails any tolerance and the loop never
  // reads past the shorter vector.
  if (a.size() != b.size()) return INFINITY;
  float worst = 0.0f;
  for (std::size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::fabs(a[i] - b[i]));
  return worst;
}

TEST(FrameNet, MatchesTorchOnTheFixtureInputs) {
  const FrameNet net = fixture_net();
  const auto cases = read_parity(data_dir() / "frame_net_small.parity");
  ASSERT_EQ(cases.size(), 4u);  // 300 frames, then songs shorter than the front's reach
  EXPECT_EQ(cases[0].input.frames, 300u);
  EXPECT_EQ(cases[1].input.frames, 1u);
  // Torch's logits are not all alike, or a runner that ignored its input could pass.
  const auto [low, high] = std::minmax_element(cases[0].logits.begin(), cases[0].logits.end());
  EXPECT_GT(*high - *low, 1.0f);
  for (const auto& c : cases) {
    // The bound is absolute for each logit. It leaves room for float rounding, which may differ
    // between torch and the runner.
    EXPECT_LE(max_difference(logits_of(net, c.input, onset_core::kFrameNetBlockFrames), c.logits), 1e-4f)
        << c.input.frames << " frames";
  }
  for (const auto& p : net.picking()) {
    EXPECT_TRUE(std::isfinite(p.threshold));
    EXPECT_GE(p.min_gap_frames, 1.0f);
  }
}

TEST(FrameNet, BlocksOfTheFrontChangeNoLogit) {
  const FrameNet net = fixture_net();
  const auto cases = read_parity(data_dir() / "frame_net_small.parity");
  ASSERT_FALSE(cases.empty());
  const FrameSpectrogram& song = cases[0].input;
  // One block as long as the song is the yardstick for the other block sizes.
  const std::vector<float> whole = logits_of(net, song, song.frames);
  // Without this check two failed runs would both be empty and compare equal.
  ASSERT_EQ(whole.size(), song.frames * kFrameNetOutputs);
  // The sizes cover uneven ends: blocks of 7 leave 6 of the 300 frames for the last one, 64 leaves
  // 44, 299 leaves a single frame, and 100000 is longer than the song. The comparison is exact,
  // with no tolerance, so a block edge may not change even the rounding.
  for (const std::size_t block : {1u, 2u, 7u, 64u, 299u, 100000u}) {
    EXPECT_EQ(logits_of(net, song, block), whole) << "blocks of " << block;
  }
  // A second run with the same net sees nothing the first left behind.
  EXPECT_EQ(logits_of(net, song, 7), whole);
}

TEST(FrameNet, ASongReadBlockByBlockGivesTheLogitsOfItsSpectrogram) {
  const FrameNet net = fixture_net();
  // Three seconds of stereo: a decaying tone on every beat over noise, the channels apart.
  constexpr std::uint32_t rate = 44100;
  // Interleaved stereo: 2 channels times 3 seconds gives 264600 samples, left and right in turn.
  pcm_core::AudioBuffer song{pcm_core::ChannelLayout::stereo(), std::vector<float>(2 * 3 * rate), rate, false};
  std::uint32_t seed = 9;
  for (std::size_t i = 0; i < 3 * rate; ++i) {
    // A linear congruential step with a fixed start, wrapping at 32 bits, so the noise is the same
    // on every run.
    seed = seed * 1664525u + 1013904223u;
    // The time restarts every 22050 samples, which puts a fresh decaying tone on each half second.
    const float t = static_cast<float>(i % (rate / 2)) / rate;
    const float tone = 0.5f * std::sin(6.2831853f * 90.0f * t) * std::exp(-t / 0.1f);
    // The shift leaves 24 bits, which a float holds exactly; dividing by 2^23 and taking 1 off
    // maps them to -1 up to just under 1.
    song.samples[2 * i] = tone + 0.05f * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
    // The right channel is the left at half level, so the two channels cannot be swapped or
    // dropped unnoticed.
    song.samples[2 * i + 1] = 0.5f * song.samples[2 * i];
  }
  const auto spectrogram = onset_core::compute_frame_spectrogram(song);
  ASSERT_TRUE(spectrogram.has_value());
  const std::vector<float> held = logits_of(net, *spectrogram, onset_core::kFrameNetBlockFrames);
  // Three seconds at 100 frames a second.
  ASSERT_EQ(held.size(), 300 * kFrameNetOutputs);
  for (const std::size_t block : {1u, 7u, 128u, 1000u}) {
    // This overload takes the audio itself, so the spectrogram is made inside the run. The result
    // must equal the held one exactly, also for blocks of 1000 frames, longer than the song.
    const auto streamed = net.run(song, nullptr, block);
    ASSERT_TRUE(streamed.has_value());
    EXPECT_EQ(streamed->logits, held) << "blocks of " << block;
  }
  base_core::CancelToken token;
  token.cancel();
  EXPECT_FALSE(net.run(song, &token).has_value());
  // Audio without samples is a valid song of 0 frames, unlike the cancelled run above, which has
  // no value at all.
  const auto silent = net.run(pcm_core::AudioBuffer{pcm_core::ChannelLayout::mono(), {}, rate, false});
  ASSERT_TRUE(silent.has_value());
  EXPECT_EQ(silent->frames, 0u);
}

TEST(FrameNet, EmptySongsAndCancellation) {
  const FrameNet net = fixture_net();
  const auto empty = net.run(FrameSpectrogram{});
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(empty->frames, 0u);
  EXPECT_TRUE(empty->logits.empty());

  const auto cases = read_parity(data_dir() / "frame_net_small.parity");
  ASSERT_FALSE(cases.empty());
  base_core::CancelToken token;
  // A token that is not cancelled must leave the run alone; the same token then stops it once
  // cancelled.
  EXPECT_TRUE(net.run(cases[0].input, &token).has_value());
  token.cancel();
  EXPECT_FALSE(net.run(cases[0].input, &token).has_value());
}

// A table written here, layer by layer, so each case breaks one thing and keeps the rest right.
struct SpecLayer {
  // As the loader's messages name them, 1 is conv2d, 2 maxpool_bands, 4 flatten_frames and 5
  // conv1d. Kind 3 has neither fields nor weights.
  std::uint32_t kind;
  // For conv2d: channels in and out, the two kernel sizes, the two paddings. For conv1d: width in
  // and out, kernel, dilation, residual flag. For maxpool_bands: how many bands are merged into
  // one.
  std::vector<std::uint32_t> fields;
};

// The defaults describe a table that loads. A case changes a member or two and encodes the result.
struct TableSpec {
  std::string magic = "TVFN";
  std::uint32_t version = 1;
  std::vector<std::uint32_t> input = {2, 80};
  std::vector<std::string> names{kFrameNetOutputNames.begin(), kFrameNetOutputNames.end()};
  // Threshold and minimum gap of each output. The list must be at least as long as names, because
  // encode() reads it by the name's index.
  std::vector<std::pair<float, float>> picking = std::vector<std::pair<float, float>>(15, {0.25f, 3.0f});
  // The shapes chain: 2 channels x 80 bands, pooled by 2 to 2 x 40, flattened to 80 values a
  // frame, then 8, 8 again through the residual layer, and 15 at the end. Changing one width
  // breaks the chain unless the next layer follows.
  std::vector<SpecLayer> layers = {
      {1, {2, 2, 3, 3, 1, 1}}, {3, {}}, {2, {2}}, {4, {}},
      {5, {80, 8, 1, 1, 0}},   {3, {}}, {5, {8, 8, 3, 2, 1}}, {5, {8, 15, 1, 1, 0}}};
  std::int64_t layer_count = -1;  // the true count unless set
  // 99 lies past the eight layers, so by default no weight is NaN.
  std::size_t nan_layer = 99;     // the layer with a NaN weight (the first) or bias (the last)
  bool nan_in_bias = false;
  std::string end = "NFVT";
};

// Number of floats after a layer's fields, weights first and then one bias per output. The last
// layer has 8 * 15 * 1 + 15 = 135, the 540 bytes that a message below asks for.
std::size_t weight_count(const SpecLayer& layer) {
  const auto& f = layer.fields;
  if (layer.kind == 1) return std::size_t{f[1]} * f[0] * f[2] * f[3] + f[1];
  if (layer.kind == 5) return std::size_t{f[1]} * f[0] * f[2] + f[1];
  return 0;
}

// Writes the parts back to back without padding, integers and floats in the machine's own byte
// order. Nothing is checked, so a broken spec becomes a broken table.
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
  u32(static_cast<std::uint32_t>(spec.names.size()));
  for (std::size_t i = 0; i < spec.names.size(); ++i) {
    u32(static_cast<std::uint32_t>(spec.names[i].size()));
    raw(spec.names[i].data(), spec.names[i].size());
    f32(spec.picking[i].first);
    f32(spec.picking[i].second);
  }
  // A count set by hand may disagree with the layers written. With 9 counted and 8 written, the
  // end marker's four bytes stand where the ninth layer's kind is expected.
  u32(spec.layer_count >= 0 ? static_cast<std::uint32_t>(spec.layer_count) : static_cast<std::uint32_t>(spec.layers.size()));
  for (std::size_t l = 0; l < spec.layers.size(); ++l) {
    u32(spec.layers[l].kind);
    for (const auto v : spec.layers[l].fields) u32(v);
    // Counted from the changed fields, so the weights still fit them and the field stays the thing
    // that is wrong.
    const std::size_t count = weight_count(spec.layers[l]);
    // The last float is the last bias. For a layer without weights the subtraction wraps, but the
    // loop below then does not run.
    const std::size_t nan_at = spec.nan_in_bias ? count - 1 : 0;
    for (std::size_t k = 0; k < count; ++k) {
      f32(l == spec.nan_layer && k == nan_at ? std::numeric_limits<float>::quiet_NaN()
                                             : 0.01f * static_cast<float>(k % 7) - 0.03f);
    }
  }
  raw(spec.end.data(), spec.end.size());
  return out;
}

std::vector<std::uint8_t> cut(std::vector<std::uint8_t> bytes, std::size_t keep) {
  // The min keeps resize from padding the table with zeros when keep exceeds its size.
  bytes.resize(std::min(keep, bytes.size()));
  return bytes;
}

TEST(FrameNet, RefusesBrokenTablesWithTheReason) {
  // The unchanged table has to load and run first; otherwise a refusal below could come from the
  // defaults and not from the case's change.
  const auto good = encode(TableSpec{});
  const auto loaded = load_frame_net(good);
  ASSERT_TRUE(loaded) << loaded.error().message;
  EXPECT_EQ(loaded->picking()[3].threshold, 0.25f);
  EXPECT_EQ(loaded->picking()[3].min_gap_frames, 3.0f);
  FrameSpectrogram song{5, std::vector<float>(5 * kFrameValues, 0.5f)};
  const auto ran = loaded->run(song);
  ASSERT_TRUE(ran.has_value());
  EXPECT_EQ(ran->logits.size(), 5 * kFrameNetOutputs);

  auto with = [](const std::function<void(TableSpec&)>& change) {
    TableSpec spec;
    change(spec);
    return encode(spec);
  };
  struct Case {
    const char* name;
    std::vector<std::uint8_t> table;
    const char* reason;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Layers are counted from 1 in the messages and from 0 in the spec. The widened residual layer
  // also widens the input of the layer after it, so only the residual rule is broken. Cutting 100
  // bytes takes the 4-byte marker and 96 of the last layer's 540 bytes.
  const Case cases[] = {
      {"empty", {}, "does not start with TVFN"},
      {"the hit net's magic", with([](TableSpec& s) { s.magic = "TVHN"; }), "does not start with TVFN"},
      {"bad version", with([](TableSpec& s) { s.version = 2; }), "version 2, only 1 is read"},
      {"cut in the header", cut(good, 10), "ends inside the header"},
      {"input not the spectrogram", with([](TableSpec& s) { s.input = {2, 81}; }), "its input is 2 x 81, the spectrogram is 2 x 80"},
      {"an output short", with([](TableSpec& s) { s.names.pop_back(); s.picking.pop_back(); }), "14 outputs, the analysis reads 15"},
      {"an output renamed", with([](TableSpec& s) { s.names[5] = "hat"; }), "output 5 is \"hat\", the analysis expects \"pedal_hat\""},
      {"outputs swapped", with([](TableSpec& s) { std::swap(s.names[4], s.names[6]); }),
       "output 4 is \"open_hat\", the analysis expects \"closed_hat\""},
      {"a name too long to be one", with([](TableSpec& s) { s.names[0] = std::string(65, 'k'); }), "output 0's name is 65 bytes long"},
      {"cut in the names", cut(good, 42), "ends inside the name of output 1"},
      {"NaN threshold", with([&](TableSpec& s) { s.picking[9].first = nan; }), "crash's threshold is not finite"},
      {"negative gap", with([](TableSpec& s) { s.picking[13].second = -1.0f; }), "beat's minimum gap is -1"},
      {"no layers", with([](TableSpec& s) { s.layers.clear(); }), "0 layers"},
      {"unknown layer kind", with([](TableSpec& s) { s.layers[1].kind = 9; }), "layer 2 is of unknown kind 9"},
      {"conv2d channels do not chain", with([](TableSpec& s) { s.layers[0].fields[0] = 3; }),
       "layer 1 (conv2d) takes 3 channels but gets 2 channels x 80 bands"},
      {"even kernel", with([](TableSpec& s) { s.layers[0].fields[2] = 2; }), "layer 1 (conv2d) has a 2 x 3 kernel padded 1 x 1"},
      {"padding that shrinks", with([](TableSpec& s) { s.layers[0].fields[5] = 0; }), "only odd kernels padded to keep the size"},
      {"pool wider than the bands", with([](TableSpec& s) { s.layers[2].fields[0] = 81; }),
       "layer 3 (maxpool_bands) merges 81 bands of 2 channels x 80 bands"},
      {"conv1d width does not chain", with([](TableSpec& s) { s.layers[4].fields[0] = 79; }),
       "layer 5 (conv1d) takes 79 values but gets 80 values a frame"},
      {"conv1d before the flattening", with([](TableSpec& s) { s.layers.erase(s.layers.begin() + 3); }),
       "layer 4 (conv1d) gets 2 channels x 40 bands that were not flattened"},
      {"conv2d after the flattening",
       with([](TableSpec& s) { s.layers.insert(s.layers.begin() + 4, SpecLayer{1, {2, 2, 3, 3, 1, 1}}); }),
       "layer 5 (conv2d) comes after the frames were flattened"},
      {"flattened twice", with([](TableSpec& s) { s.layers.insert(s.layers.begin() + 4, SpecLayer{4, {}}); }),
       "layer 5 (flatten_frames) comes after the frames were flattened"},
      {"even conv1d kernel", with([](TableSpec& s) { s.layers[6].fields[2] = 2; }), "layer 7 (conv1d) has kernel 2 dilated 2"},
      {"no dilation", with([](TableSpec& s) { s.layers[6].fields[3] = 0; }), "layer 7 (conv1d) has kernel 3 dilated 0"},
      {"residual flag not a flag", with([](TableSpec& s) { s.layers[6].fields[4] = 2; }), "layer 7 (conv1d)'s residual flag is 2"},
      {"residual that changes width",
       with([](TableSpec& s) { s.layers[6].fields[1] = 9; s.layers[7].fields[0] = 9; }),
       "layer 7 (conv1d) adds its input of 8 values to its 9 outputs"},
      {"never flattened", with([](TableSpec& s) { s.layers.resize(3); }), "the frames are never flattened"},
      {"wrong final width", with([](TableSpec& s) { s.layers[7].fields[1] = 14; }), "ends in 14 values a frame, not 15"},
      {"NaN weight", with([](TableSpec& s) { s.nan_layer = 0; }), "layer 1 (conv2d): weight 0 is not finite"},
      {"NaN bias", with([](TableSpec& s) { s.nan_layer = 7; s.nan_in_bias = true; }), "layer 8 (conv1d): bias 14 is not finite"},
      {"too wide to hold",
       with([](TableSpec& s) { s.layers[0].fields[1] = 1024; }), "layer 1 makes 1024 channels x 80 bands, more than the net can hold"},
      {"cut in the weights", cut(good, good.size() - 100), "layer 8 (conv1d) needs 540 bytes of weights"},
      {"more layers counted than written", with([](TableSpec& s) { s.layer_count = 9; }), "layer 9 is of unknown kind"},
      {"missing end marker", cut(good, good.size() - 4), "end marker NFVT is missing"},
      {"wrong end marker", with([](TableSpec& s) { s.end = "NFVX"; }), "end marker NFVT is missing"},
      {"trailing bytes", with([](TableSpec& s) { s.end = "NFVT\n"; }), "1 bytes follow the end marker"},
  };
  for (const auto& c : cases) {
    const auto result = load_frame_net(c.table);
    // The error may only be read from a refused table, so an accepted one ends the test here.
    ASSERT_FALSE(result) << c.name;
    EXPECT_NE(result.error().message.find(c.reason), std::string::npos) << c.name << ": " << result.error().message;
  }
}

}  // namespace
