// The gallery's menus page, headless: which menus it shows open is read from its access records.
#include <gtest/gtest.h>

#include <set>

#include "json_core/parse.hpp"
#include "tolvane_testing/fixtures.hpp"

using tolvane_testing::run;
using tolvane_testing::shell_quote;
using tolvane_testing::TempDir;

TEST(GalleryMenus, OpensTheMenusItIsAskedFor) {
  TempDir dir;
  tolvane_testing::write_file(dir / "settle.json", R"([{"frames": 6}])");
  const std::string tool = shell_quote((tolvane_testing::bin_dir() / "tolvane-dev").string());
  struct Case {
    const char* open;
    std::set<std::string> shown;  // rows of File, its submenu and Edit that are drawn
  };
  const Case cases[] = {
      {"recent", {"Open Song Audio…", "groove-study.tolv"}},
      {"edit", {"Undo"}},
      {"none", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.open);
    const auto r = run(tool + " kit-gallery --page menus --headless --open " + c.open + " --script " +
                       shell_quote((dir / "settle.json").string()));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    auto report = json_core::parse(r.out);
    ASSERT_TRUE(report.has_value()) << r.out;
    std::multiset<std::string> labels;
    for (const auto& a : report->find("access")->as_array()) {
      if (const auto* l = a.find("label")) labels.insert(l->as_string());
    }
    // The card of rows outside the menus shows File's rows once in every case.
    std::set<std::string> shown;
    for (const char* row : {"Open Song Audio…", "groove-study.tolv", "Undo"}) {
      if (labels.count(row) > (std::string(row) == "Open Song Audio…" ? 1u : 0u)) shown.insert(row);
    }
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(labels.count("View"), 1u);
  }
}
