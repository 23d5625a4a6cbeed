// The kit's map as the code has it: every include of another area is of one the area links, and
// every link is to an area listed before it in areas/README.txt, so the links have no cycle.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tolvane_testing/area_map.hpp"

namespace {

const tolvane_testing::AreaMap kKit{std::filesystem::path(TOLVANE_SOURCE_DIR) / "kits" / "wenlo-kit", "wenlo_kit",
                                    "wenlo_kit_", "An area includes"};

TEST(KitAreas, EveryAreaFileIsListedInLinkOrder) {
  EXPECT_EQ(tolvane_testing::area_map_faults(kKit), std::vector<std::string>{});
}

TEST(KitAreas, AnAreaIncludesOnlyTheAreasItLinks) {
  const tolvane_testing::IncludeFaults found = tolvane_testing::area_include_faults(kKit);
  EXPECT_EQ(found.faults, std::vector<std::string>{});
  EXPECT_GT(found.files, 100u) << "the kit's sources were not found";
}

}  // namespace
