// Replays a fuzz entry point's seeds and the inputs its campaigns found, under the test build's
// sanitizers: an input that once crashed, hung or ran out of memory stays a test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "tolvane_testing/fixtures.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

std::vector<std::filesystem::path> inputs_in(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

void replay(const std::filesystem::path& folder) {
  for (const auto& file : inputs_in(folder)) {
    SCOPED_TRACE(file.string());
    const std::vector<std::uint8_t> bytes = tolvane_testing::read_bytes(file);
    EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0);
  }
}

TEST(FuzzReplay, EverySeedRunsCleanly) {
  ASSERT_FALSE(inputs_in(TOLVANE_FUZZ_SEEDS).empty()) << "no seeds in " << TOLVANE_FUZZ_SEEDS;
  replay(TOLVANE_FUZZ_SEEDS);
}

TEST(FuzzReplay, EveryInputACampaignFoundRunsCleanly) { replay(TOLVANE_FUZZ_FOUND); }

}  // namespace
