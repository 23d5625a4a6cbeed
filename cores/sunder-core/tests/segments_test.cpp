/*
 * Checks that separate_segments cuts a stereo signal into overlapping or adjacent windows, runs
 * each through a callback and joins the results without audible seams or gain changes. The
 * callback is a fake model that only scales its input, so the right output is known for every
 * sample. A second test covers the ways a job ends early.
 */
#include <gtest/gtest.h>

#include "sunder_core/segments.hpp"

namespace sunder_core {
namespace {

// A runner whose source s returns (s + 1) x the segment, so a seamless join gives (s + 1) x input.
SegmentRunner scaling_runner(std::size_t sources, std::vector<std::size_t>* calls = nullptr) {
  // Values are laid out source by source, all left samples and then all right ones, although the
  // job's input is interleaved. Left {1, 2} and right {3, 4} give 2, 4, 6, 8 for the second
  // source.
  return [sources, calls](std::span<const float> left, std::span<const float> right)
             -> base_core::expected<SourceArray, SunderError> {
    if (calls) calls->push_back(left.size());
    SourceArray out;
    out.sources = sources;
    for (std::size_t s = 0; s < sources; ++s) {
      for (float v : left) out.values.push_back(static_cast<float>(s + 1) * v);
      for (float v : right) out.values.push_back(static_cast<float>(s + 1) * v);
    }
    return out;
  };
}

TEST(SeparateSegments, JoinsWindowsWithoutSeams) {
  struct Case {
    std::size_t frames, window, hop, windows;
  };
  // The window count is frames / hop rounded up: 401 / 100 gives 5 and 37 / 5 gives 8. No frames
  // means no runs and no progress reports.
  const Case cases[] = {{400, 100, 50, 8}, {400, 100, 100, 4}, {401, 100, 100, 5}, {37, 16, 5, 8}, {0, 16, 8, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.frames << " frames, window " << c.window << ", hop " << c.hop);
    std::vector<float> input(2 * c.frames);
    for (std::size_t i = 0; i < input.size(); ++i) input[i] = static_cast<float>(i % 17) - 8.0f;
    std::vector<std::pair<std::size_t, std::size_t>> reports;
    SegmentJob job;
    job.interleaved = input;
    job.window = c.window;
    job.hop = c.hop;
    // The runner returns three sources, but only the first two are wanted.
    job.outputs = 2;
    job.progress = [&](std::size_t k, std::size_t n) { reports.emplace_back(k, n); };
    const auto result = separate_segments(job, scaling_runner(3));
    ASSERT_TRUE(result);
    ASSERT_EQ(result->size(), 2u);
    EXPECT_EQ(reports.size(), c.windows);
    if (!reports.empty()) {
      EXPECT_EQ(reports.back(), std::make_pair(c.windows, c.windows));
    }
    for (std::size_t s = 0; s < 2; ++s) {
      ASSERT_EQ((*result)[s].size(), input.size());
      for (std::size_t i = 0; i < input.size(); ++i)
        ASSERT_NEAR((*result)[s][i], static_cast<float>(s + 1) * input[i], 1e-4f) << "sample " << i;
    }
  }
}

// The first run cancels the token yet still returns a good result, so the job itself must notice
// the cancel before the next of its 100 / 20 = 5 windows.
TEST(SeparateSegments, StopsOnCancelAndPassesRunFailures) {
  std::vector<float> input(2 * 100, 1.0f);
  base_core::CancelToken token;
  SegmentJob job;
  job.interleaved = input;
  job.window = 40;
  job.hop = 20;
  job.cancel = &token;
  std::size_t runs = 0;
  const auto cancelling = [&](std::span<const float> l, std::span<const float> r) {
    ++runs;
    token.cancel();
    return scaling_runner(1)(l, r);
  };
  const auto stopped = separate_segments(job, cancelling);
  ASSERT_FALSE(stopped);
  EXPECT_TRUE(stopped.error().cancelled);
  EXPECT_EQ(runs, 1u);

  // The token is still cancelled, so it must be detached or the runner's own error would not be
  // reached.
  job.cancel = nullptr;
  const auto failed = separate_segments(job, [](std::span<const float>, std::span<const float>)
                                                 -> base_core::expected<SourceArray, SunderError> {
    return base_core::unexpected(SunderError::other("L/R length mismatch"));
  });
  ASSERT_FALSE(failed);
  EXPECT_FALSE(failed.error().cancelled);
  EXPECT_EQ(to_string(failed.error().error), "L/R length mismatch");
}

}  // namespace
}  // namespace sunder_core
