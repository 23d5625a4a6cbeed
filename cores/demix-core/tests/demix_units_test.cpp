/*
 * Checks the small building blocks of a separation without loading a model: error texts, window
 * shape, thread count, hop, stem names, overlap-add, output shape and stem levels. Most tests are
 * tables or tiny hand-made tensors whose results can be worked out on paper. The overlap-add tests
 * share one pattern: build an accumulator, add one chunk, then read its weight sums to see which
 * frames were touched.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "demix_core/chunked_inference.hpp"
#include "demix_core/demix_error.hpp"
#include "demix_core/separation_session.hpp"
#include "demix_core/specialist_run.hpp"

using namespace demix_core;

TEST(DemixError, RendersEachTextWithItsValues) {
  struct Case {
    DemixError error;
    const char* text;
  };
  // The allocation row uses 2 to the power of 70, which does not fit in 64 bits, so the size must
  // be cast to 128 bits before the shift and printed at that width.
  const Case cases[] = {
      {DemixError::cancelled(), "operation cancelled"},
      {DemixError::unsupported_sample_rate(48000), "unsupported sample rate: 48000"},
      {DemixError::model_integrity("aa", "bb"), "model integrity check failed, expected aa, actual bb"},
      {DemixError::allocation_failed("stems", static_cast<unsigned __int128>(1) << 70),
       "audio allocation failed for stems (1180591620717411303424 bytes requested)"},
      {DemixError::insufficient_scratch("fft", 10, 4), "insufficient scratch storage at fft: 10 bytes required, 4 available"},
      {DemixError::with_text(DemixError::Kind::ModelNotFound, "x"), "model not found: x"},
      {DemixError::with_text(DemixError::Kind::StemNotFound, "bass"), "stem not found: bass"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error.message(), c.text);
}

TEST(ChunkWindow, RampsOnlyFromEightSamples) {
  struct Case {
    std::uint64_t w;
    std::vector<float> expected;
  };
  // Below eight samples the window is flat, so short windows in other tests weigh each frame by
  // exactly 1. At 12 the ramp covers two samples at each end, 0 and 0.5.
  const Case cases[] = {
      {0, {}},
      {7, {1, 1, 1, 1, 1, 1, 1}},
      {8, {0, 1, 1, 1, 1, 1, 1, 0}},
      {12, {0, 0.5f, 1, 1, 1, 1, 1, 1, 1, 1, 0.5f, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(chunk_window(c.w), c.expected) << c.w;
}

TEST(IntraOpThreads, ParsesPlusDigitsElseFallsBackCappedAtEight) {
  struct Case {
    const char* value;
    unsigned cpus;
    std::uint32_t expected;
  };
  // The last row overflows 64 bits and falls back to 2 processors. "four" falls back to 12, which
  // the cap then lowers to 8, and a leading space is enough to reject " 4".
  const Case cases[] = {{"4", 16, 4}, {"+4", 16, 4},  {"16", 2, 8},   {"0", 6, 6},   {"-2", 6, 6},
                        {" 4", 6, 6}, {"four", 12, 8}, {nullptr, 0, 1}, {"", 3, 3}, {"99999999999999999999999", 2, 2}};
  for (const auto& c : cases) EXPECT_EQ(intra_op_threads(c.value, c.cpus), c.expected) << (c.value ? c.value : "unset");
}

TEST(EffectiveHop, FollowsOverlapMode) {
  EXPECT_EQ(effective_hop(257985, 343980, WindowOverlap::ModelHop), 257985u);
  // 343980 / 2 = 171990, and a quarter is 85995; the model's own hop plays no part in these two
  // modes.
  EXPECT_EQ(effective_hop(257985, 343980, WindowOverlap::HalfWindow), 171990u);
  EXPECT_EQ(effective_hop(257985, 343980, WindowOverlap::QuarterWindow), 85995u);
  // A zero hop would keep the window loop from advancing, so even an empty window gives 1.
  EXPECT_EQ(effective_hop(0, 0, WindowOverlap::ModelHop), 1u);
  EXPECT_EQ(effective_hop(900, 100, WindowOverlap::ModelHop), 100u);
}

TEST(StemNames, KnownNamesIgnoreCaseOthersStayAsGiven) {
  EXPECT_EQ(parse_stem_name("Keys").kind, StemKind::Kind::Piano);
  EXPECT_EQ(parse_stem_name("DRUMS").kind, StemKind::Kind::Drums);
  EXPECT_EQ(parse_stem_name("Strings"), (StemKind{StemKind::Kind::Custom, "Strings"}));
  EXPECT_EQ(parse_stem_name(""), (StemKind{StemKind::Kind::Custom, ""}));
}

TEST(OverlapAdd, RejectsMissingRowAndNonFiniteOutputBeforeAccumulating) {
  auto acc = *chunk_weights(1, 4, 4);
  std::vector<float> data(2 * 2 * 4, 0.25f);
  OutputTensorView view{data, {1, 2, 2, 4}};
  // The tensor has stems 0 and 1, so row 2 is the first one outside it.
  const std::vector<TargetRow> missing{{"bass", 2}};
  auto e = overlap_add_chunk(acc, view, missing, 0, 4, {});
  ASSERT_FALSE(e);
  EXPECT_EQ(e.error().message(), "inference failed: HTDemucs output has 2 stems, but the selected specialist row is missing");
  // Index 3 is the last left-channel sample of stem 0, the row selected next.
  data[3] = std::nanf("");
  const std::vector<TargetRow> drums{{"drums", 0}};
  EXPECT_FALSE(overlap_add_chunk(acc, view, drums, 0, 4, {}));
  // Both calls failed, and the weights are still zero. A rejected chunk must leave no partial sum
  // behind.
  EXPECT_EQ(acc.weight_sum, std::vector<float>(4, 0.0f));
}

TEST(OverlapAdd, ShortOutputFillsOnlyItsFrames) {
  auto acc = *chunk_weights(1, 6, 4);
  std::vector<float> data(2 * 2, 1.0f);  // T = 2
  OutputTensorView view{data, {1, 1, 2, 2}};
  const std::vector<TargetRow> drums{{"drums", 0}};
  // Starts at frame 3 with two valid frames, so only frames 3 and 4 gain weight, although the
  // accumulator was made for a window of 4.
  ASSERT_TRUE(overlap_add_chunk(acc, view, drums, 3, 2, {}));
  EXPECT_EQ(acc.weight_sum, (std::vector<float>{0, 0, 0, 1, 1, 0}));
}

TEST(OutputShape, NeedsRankFourWithBatchOneAndTwoChannels) {
  // The order is batch, stems, channels, samples. The failing shapes below break one rule each:
  // channel count, rank and batch size.
  EXPECT_TRUE(check_output_shape({1, 4, 2, 343980}));
  auto e = check_output_shape({1, 4, 3, 8});
  ASSERT_FALSE(e);
  EXPECT_EQ(e.error().message(), "inference failed: unexpected HTDemucs output shape: [1, 4, 3, 8]");
  EXPECT_FALSE(check_output_shape({1, 2, 8}));
  EXPECT_FALSE(check_output_shape({2, 4, 2, 8}));
}

TEST(StemOutputs, LevelsAreRelativeToLoudest) {
  std::vector<std::pair<std::string, std::vector<float>>> named;
  named.push_back({"drums", {1, 1, 1, 1}});
  named.push_back({"Keys", {0.5f, 0.5f, 0.5f, 0.5f}});
  // Drums sum to 4 over 2 frames, a level of about 1.414; Keys sum to 1, about 0.707. The ratio is
  // 0.5.
  auto stems = *build_stem_outputs(std::move(named), 2, {});
  ASSERT_EQ(stems.size(), 2u);
  EXPECT_FLOAT_EQ(*stems[0].confidence, 1.0f);
  EXPECT_FLOAT_EQ(*stems[1].confidence, 0.5f);
  EXPECT_EQ(stems[1].kind.kind, StemKind::Kind::Piano);
  std::vector<std::pair<std::string, std::vector<float>>> silent;
  silent.push_back({"drums", {0, 0}});
  // With silence the peak is 0, and the result must be a plain 0 instead of 0 / 0.
  EXPECT_EQ(*build_stem_outputs(std::move(silent), 1, {})->front().confidence, 0.0f);
}
