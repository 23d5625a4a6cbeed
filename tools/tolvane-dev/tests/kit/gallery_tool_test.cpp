// The gallery and icon commands of the developer tool, headless and in a window under Xvfb.
#include <gtest/gtest.h>

#include <filesystem>

#include "json_core/parse.hpp"
#include "tolvane_testing/fixtures.hpp"
#include "wenlo_kit/host/png.hpp"
#include "wenlo_kit/theme/theme.hpp"
#include "wenlo_kit_testing/xvfb.hpp"

using tolvane_testing::run;
using tolvane_testing::shell_quote;
using tolvane_testing::TempDir;

namespace {

// Runs the kit-gallery and kit-icon commands of tolvane-dev and checks the JSON they print and the
// PNG files they write. Gallery runs that take pictures need a display and go through xvfb_run;
// the others pass --headless and use plain run(). Output passes through parse_json once the exit
// code is known to be zero, and at() reads single pixels for exact colour comparison. The tests
// share no state, and those that need files make their own TempDir.
std::string tool() { return shell_quote((tolvane_testing::bin_dir() / "tolvane-dev").string()); }

// Text that does not parse marks the test as failed and shows the text, but the caller still gets
// a default Value and carries on.
json_core::Value parse_json(const std::string& text) {
  auto v = json_core::parse(text);
  EXPECT_TRUE(v.has_value()) << text;
  return v ? *v : json_core::Value();
}

// Inside the EXPECT macros a braced Pixel needs parentheses around it, because the preprocessor
// would split it at its commas.
struct Pixel {
  int r, g, b, a;
  bool operator==(const Pixel&) const = default;
};
Pixel at(const wenlo_kit::PngImage& img, int x, int y) {
  // Pixels are four bytes each, row after row: (2, 2) in an image 1280 wide starts at byte (2 *
  // 1280 + 2) * 4 = 10248. There is no range check, so x and y must lie inside the image.
  const auto* p = &img.rgba[(static_cast<std::size_t>(y) * img.width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

}  // namespace

TEST(GalleryTool, IconsPageInAWindowIsTheSizeOfTheGalleryOnItsBackground) {
  TempDir dir;
  const auto shot = dir / "icons.png";
  const auto r = wenlo_kit_testing::xvfb_run(tool() + " kit-gallery --page icons --screenshot " + shell_quote(shot.string()));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto report = parse_json(r.out);
  EXPECT_EQ(report.find("width")->as_u64(), 1280u);
  auto png = wenlo_kit::read_png(shot);
  ASSERT_TRUE(png.has_value()) << png.error();
  EXPECT_EQ(png->width, 1280);
  EXPECT_EQ(png->height, 800);
  EXPECT_EQ(at(*png, 2, 2), (Pixel{18, 19, 24, 255}));
  // The plus of code 74 (column 14, row 3 of the grid) is drawn in the icon colour.
  const int cx = 20 + 14 * 62 + 29, cy = 34 + 3 * 63 + 24;
  // Code 74 is 3 * 20 + 14, so cx is 917 and cy is 247. Five pixels to the right is still on the
  // horizontal bar, while five right and five down falls between the arms; that last point tells a
  // plus from a filled block.
  EXPECT_EQ(at(*png, cx, cy), (Pixel{228, 230, 238, 255}));
  EXPECT_EQ(at(*png, cx + 5, cy), (Pixel{228, 230, 238, 255}));
  EXPECT_NE(at(*png, cx + 5, cy + 5), (Pixel{228, 230, 238, 255}));
}

TEST(GalleryTool, HeadlessGalleryReportsItsRecords) {
  const auto r = run(tool() + " kit-gallery --page icons --headless");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto report = parse_json(r.out);
  EXPECT_EQ(report.find("page")->as_string(), "icons");
  EXPECT_EQ(report.find("shapes")->find("text")->as_u64(), 231u);  // a title and 230 codes
  // An icon may take several paths, as the plus takes two, so this is a lower bound and not an
  // exact count.
  EXPECT_GT(report.find("shapes")->find("path")->as_u64(), 230u);
  EXPECT_EQ(report.find("passes")->as_u64(), 1u);
}

TEST(GalleryTool, AScriptDrivesTheFramesBeforeThePicture) {
  TempDir dir;
  // Only the "frames" steps count towards the total, 2 + 1 = 3; moves, keys, clicks and the time
  // advance add none.
  tolvane_testing::write_file(dir / "steps.json", R"([
    {"move": [100, 120]}, {"frames": 2},
    {"key": "Tab", "mods": ["shift"]}, {"advance": 0.5}, {"click": [40, 60]}, {"wheel": [0, -1]},
    {"text": "dk"}, {"frames": 1}
  ])");
  const auto r = run(tool() + " kit-gallery --headless --script " + shell_quote((dir / "steps.json").string()));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(parse_json(r.out).find("frames")->as_u64(), 5u);  // the script's three and two to settle
}

TEST(GalleryTool, AStatesFileGivesOnePictureAndProbeReportPerStateOfThePage) {
  TempDir dir;
  // With --page controls, "rest" is kept because it names that page and "hover" because it names
  // none. "elsewhere" belongs to icons and is passed over, which leaves two reports.
  tolvane_testing::write_file(dir / "states.json", R"({"states": [
    {"name": "rest", "page": "controls", "steps": [{"frames": 1}], "probes": [[28, 81]]},
    {"name": "elsewhere", "page": "icons", "steps": []},
    {"name": "hover", "steps": [{"move": [28, 81]}, {"frames": 2}]}
  ]})");
  const auto shots = dir / "shots";
  // With a states file, --screenshot names a folder, and each picture in it is called after its
  // state.
  const auto r = wenlo_kit_testing::xvfb_run(tool() + " kit-gallery --page controls --script " +
                                             shell_quote((dir / "states.json").string()) + " --screenshot " +
                                             shell_quote(shots.string()));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto report = parse_json(r.out);
  ASSERT_TRUE(report.is_array());
  ASSERT_EQ(report.as_array().size(), 2u);
  EXPECT_EQ(report.as_array()[0].find("state")->as_string(), "rest");
  EXPECT_EQ(report.as_array()[1].find("state")->as_string(), "hover");
  for (const char* name : {"rest.png", "hover.png"}) {
    auto png = wenlo_kit::read_png(shots / name);
    ASSERT_TRUE(png.has_value()) << name;
    EXPECT_EQ(png->width, 1280);
  }
  EXPECT_FALSE(std::filesystem::exists(shots / "elsewhere.png"));
  // The page's first button is a primary one: its fill is the dark blue theme's accent.
  const auto& probe = report.as_array()[0].find("probes")->as_array()[0];
  const auto png = wenlo_kit::read_png(shots / "rest.png");
  ASSERT_TRUE(png.has_value());
  const Pixel seen = at(*png, 28, 81);
  const auto& rgba = probe.find("rgba")->as_array();
  ASSERT_EQ(rgba.size(), 4u);
  // The probe in the report and the saved picture are read at the same point, (28, 81), so they
  // must agree before either is compared with the theme.
  EXPECT_EQ((Pixel{int(rgba[0].as_u64()), int(rgba[1].as_u64()), int(rgba[2].as_u64()), int(rgba[3].as_u64())}), seen);
  // The expected colour comes from the theme code and not from a literal, so it follows a change
  // of palette. The command names no theme, so this also pins blue and dark as what the gallery
  // shows by default.
  const auto accent = wenlo_kit::Theme::from_key(
                          wenlo_kit::make_theme_key(wenlo_kit::KitAccent::Blue, wenlo_kit::ThemePreference::Dark, false, true),
                          std::nullopt)
                          .accent;
  EXPECT_EQ(seen, (Pixel{accent.r, accent.g, accent.b, 255}));
}

TEST(GalleryTool, BadArgumentsAreRefused) {
  struct Case {
    std::string args;
    std::string says;
  };
  TempDir dir;
  tolvane_testing::write_file(dir / "bad.json", R"([{"key": "Hyper"}])");
  // State names become file names in the screenshot folder, and "../up" would place a picture
  // outside it.
  tolvane_testing::write_file(dir / "escape.json", R"({"states": [{"name": "../up", "steps": []}]})");
  const Case cases[] = {
      {"kit-gallery --page nowhere --headless", "no page nowhere (pages: "},
      {"kit-gallery --headless --screenshot x.png", "takes no --screenshot"},
      {"kit-gallery --headless --script " + shell_quote((dir / "bad.json").string()), "unknown key Hyper"},
      {"kit-gallery --headless --script " + shell_quote((dir / "escape.json").string()), "each state has a name"},
      {"kit-icon seven", "CODE and the size are numbers"},
      {"kit-icon 300", "CODE is a number from 0 to 255"},
  };
  for (const auto& c : cases) {
    const auto r = run(tool() + " " + c.args);
    EXPECT_EQ(r.exit_code, 1) << c.args;
    // Only a fragment of the message is matched, so details such as the list of pages can change
    // without touching this test.
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << ": " << r.err;
  }
}

TEST(GalleryTool, KitIconPrintsTheRecordsOfOneIcon) {
  const auto r = run(tool() + " kit-icon 74 --size 40");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto report = parse_json(r.out);
  EXPECT_EQ(report.find("name")->as_string(), "plus");
  const auto& records = report.find("records")->as_array();
  ASSERT_EQ(records.size(), 2u);  // two capsule segments
  EXPECT_EQ(records[0].find("kind")->as_string(), "path");
  EXPECT_EQ(records[0].find("points")->as_array().size(), 14u);
  // The icons end at code 229. Code 230 is still within 0 to 255, so it is accepted and gives an
  // empty list, whereas 300 is refused as an argument.
  const auto none = run(tool() + " kit-icon 230");
  ASSERT_EQ(none.exit_code, 0);
  EXPECT_TRUE(parse_json(none.out).find("records")->as_array().empty());
}
