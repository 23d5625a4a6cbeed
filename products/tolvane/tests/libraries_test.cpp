// The product's libraries as the code has them: every include of a library of the tree is of one
// the including library links, so a dependency is declared where it is used.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tolvane_testing/area_map.hpp"
#include "tolvane_testing/fixtures.hpp"

namespace {

const std::filesystem::path kTree(TOLVANE_SOURCE_DIR);

TEST(ProductLibraries, ALibraryIncludesOnlyTheLibrariesItLinks) {
  const tolvane_testing::IncludeFaults found =
      tolvane_testing::library_include_faults(kTree / "products" / "tolvane", kTree);
  EXPECT_EQ(found.faults, std::vector<std::string>{});
  EXPECT_GT(found.files, 100u) << "the product's sources were not found";
}

// The check itself, on a small tree: an area reached through another library's links is a
// fault, one linked directly or through its whole library is not.
TEST(ProductLibraries, AnIncludeOfALibraryNotLinkedIsAFault) {
  tolvane_testing::TempDir tree;
  auto write = [&](const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    tolvane_testing::write_file(file, text);
  };
  for (const char* folder : {"engines/e/include/e_engine/layout", "cores/c/include/c_core", "cores/d/include/d_core"})
    std::filesystem::create_directories(tree / folder);
  const std::filesystem::path product = tree / "products" / "p";
  write(product / "CMakeLists.txt",
        "tolvane_library(p_views SRC_DIRS src/views DEPS p_core\n  d_core)\n"
        "tolvane_library(p_core SRC_DIRS src/core PRIVATE_DEPS e_engine c_core)\n");
  write(product / "src/views/view.cpp", "#include \"e_engine/layout/layout.hpp\"\n#include \"d_core/x.hpp\"\n");
  write(product / "include/p_views/view.hpp", "#include \"c_core/x.hpp\"\n#include \"p_views/y.hpp\"\n");
  write(product / "src/core/core.cpp", "#include \"e_engine/layout/layout.hpp\"\n#include \"c_core/x.hpp\"\n");
  const tolvane_testing::IncludeFaults found = tolvane_testing::library_include_faults(product, tree.path());
  EXPECT_EQ(found.files, 3u);
  EXPECT_EQ(found.faults, (std::vector<std::string>{
                              "include/p_views/view.hpp includes c_core/ but p_views does not link c_core",
                              "src/views/view.cpp includes e_engine/ but p_views does not link e_engine or "
                              "e_engine_layout",
                          }));
}

}  // namespace
