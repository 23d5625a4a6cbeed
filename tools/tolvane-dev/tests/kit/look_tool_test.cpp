// The look's developer commands: kit-theme, kit-catalog --check and the gallery page "look".
#include <gtest/gtest.h>

#include "json_core/parse.hpp"
#include "tolvane_testing/fixtures.hpp"
#include "wenlo_kit/host/png.hpp"
#include "wenlo_kit_testing/xvfb.hpp"

using tolvane_testing::run;
using tolvane_testing::shell_quote;
using tolvane_testing::TempDir;

namespace {

// Returns the path already quoted for the shell, so tests append their arguments to it as plain
// text and must not quote it again.
std::string tool() { return shell_quote((tolvane_testing::bin_dir() / "tolvane-dev").string()); }

struct Pixel {
  int r, g, b;
  bool operator==(const Pixel&) const = default;
};
// The image holds four bytes per pixel, row after row, and the fourth is left out of the
// comparison. In a picture 1000 px wide, (578, 133) starts at byte (133 * 1000 + 578) * 4 =
// 534312. The caller must keep x and y inside the picture, because nothing is checked here.
Pixel at(const wenlo_kit::PngImage& img, int x, int y) {
  const auto* p = &img.rgba[(static_cast<std::size_t>(y) * img.width + x) * 4];
  return {p[0], p[1], p[2]};
}

}  // namespace

TEST(LookTool, ThemeKeyAsJson) {
  const auto r = run(tool() + " kit-theme 0x02020101");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  auto v = json_core::parse(r.out);
  ASSERT_TRUE(v.has_value()) << r.out;
  const auto* theme = v->find("theme");
  ASSERT_NE(theme, nullptr);
  EXPECT_EQ(theme->find("accent")->as_string(), "#cc4e12");
  EXPECT_EQ(theme->find("accent_tint")->as_string(), "#2f1f1c");
  EXPECT_TRUE(theme->find("reduced_motion")->as_bool());
  const auto light = run(tool() + " kit-theme 0 --desktop none");
  ASSERT_EQ(light.exit_code, 0) << light.err;
  // This looks for raw text instead of parsing, so it also depends on the one space after the
  // colon.
  EXPECT_NE(light.out.find("\"bg\": \"#f8f9fc\""), std::string::npos);
  // A key that is not a number exits with 2, while the gallery's argument errors further down exit
  // with 1.
  EXPECT_EQ(run(tool() + " kit-theme blue").exit_code, 2);
}

TEST(LookTool, CatalogCheckIsClean) {
  const auto r = run(tool() + " kit-catalog --check");
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  auto v = json_core::parse(r.out);
  ASSERT_TRUE(v.has_value()) << r.out;
  // The totals are exact, so a catalog that gains or loses an entry fails here even when it
  // reports no faults.
  EXPECT_EQ(v->find("keys")->as_u64(), 119u);
  EXPECT_EQ(v->find("dialogTexts")->as_u64(), 69u);
  EXPECT_TRUE(v->find("faults")->as_array().empty());
}

TEST(LookTool, LookPageShowsTheChosenThemeInAWindow) {
  struct Case {
    std::string args;
    Pixel background, accent;
  } cases[] = {
      {"--theme dark --accent orange", {14, 15, 20}, {204, 78, 18}},
      {"--theme light --accent blue --density compact --language de", {248, 249, 252}, {67, 83, 255}},
  };
  for (const auto& c : cases) {
    // A new folder for each case means a picture from the case before can't be read by mistake.
    TempDir dir;
    const auto shot = dir / "look.png";
    const auto r = wenlo_kit_testing::xvfb_run(tool() + " kit-gallery --page look " + c.args + " --screenshot " +
                                               shell_quote(shot.string()));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    auto png = wenlo_kit::read_png(shot);
    ASSERT_TRUE(png.has_value()) << png.error();
    // The colours agree with kit-theme above: #f8f9fc is 248, 249, 252 and #cc4e12 is 204, 78, 18.
    EXPECT_EQ(at(*png, 2, 2), c.background) << c.args;
    // The middle of the accent swatch, the seventh of the first row.
    EXPECT_EQ(at(*png, 578, 133), c.accent) << c.args;
  }
}

TEST(LookTool, PageOptionsBelongToTheirPage) {
  const auto r = run(tool() + " kit-gallery --page icons --theme dark --headless");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("unknown argument --theme"), std::string::npos) << r.err;
  // The option comes last on purpose, so that no word is left to be its value.
  const auto missing = run(tool() + " kit-gallery --page look --headless --theme");
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_NE(missing.err.find("--theme needs a value"), std::string::npos) << missing.err;
  const auto purple = run(tool() + " kit-gallery --page look --headless --accent purple");
  EXPECT_EQ(purple.exit_code, 1);
  EXPECT_NE(purple.err.find("--accent takes blue|teal|orange|graphite"), std::string::npos) << purple.err;
}
