// tolvane-dev view-shot --view update-dialog: a picture of the dialog in a window under Xvfb.
#include <gtest/gtest.h>

#include "json_core/parse.hpp"
#include "tolvane_testing/fixtures.hpp"
#include "wenlo_kit/host/png.hpp"
#include "wenlo_kit_testing/xvfb.hpp"

using tolvane_testing::shell_quote;

namespace {

// Left unquoted for the exists check, so each command line quotes it itself.
std::string dev_tool() { return (tolvane_testing::bin_dir() / "tolvane-dev").string(); }

TEST(UpdateDialogShot, WritesThePictureOfTheStateAskedForAndRefusesUnknownOnes) {
  ASSERT_TRUE(std::filesystem::exists(dev_tool())) << "build tolvane-dev first";
  tolvane_testing::TempDir dir;
  {
    // The one string is the argument, the file name and the state expected back in the report.
    const std::string state = "downloaded";
    const auto out = dir / (state + ".png");
    const auto r = wenlo_kit_testing::xvfb_run(shell_quote(dev_tool()) + " view-shot --view update-dialog --state " +
                                               state + " --theme light --language de --out " +
                                               shell_quote(out.string()));
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    const auto report = json_core::parse(r.out);
    ASSERT_TRUE(report.has_value()) << r.out;
    EXPECT_EQ(report->find("state")->as_string(), state);
    const auto png = wenlo_kit::read_png(out);
    ASSERT_TRUE(png.has_value());
    // The offsets below are only valid for a 760 by 600 picture, so its size is asserted first.
    ASSERT_EQ(png->width, 760);
    ASSERT_EQ(png->height, 600);
    // The light card stands out of the dimmed window around it.
    const auto* corner = &png->rgba[(static_cast<std::size_t>(590) * png->width + 5) * 4];
    // The centre starts at byte (300 * 760 + 380) * 4 = 913520. Red, green and blue are summed as
    // a rough brightness, which avoids fixing exact colours.
    const auto* middle = &png->rgba[(static_cast<std::size_t>(300) * png->width + 380) * 4];
    EXPECT_GT(middle[0] + middle[1] + middle[2], corner[0] + corner[1] + corner[2]);
  }
  // This runs without Xvfb, since the state has to be refused before a window is needed. The
  // message is expected on standard output, and no picture may be left behind.
  const auto bad = tolvane_testing::run(shell_quote(dev_tool()) + " view-shot --view update-dialog --state bored --out " +
                                        shell_quote((dir / "x.png").string()));
  EXPECT_EQ(bad.exit_code, 2);
  EXPECT_NE(bad.out.find("no update dialog state bored"), std::string::npos) << bad.out;
  EXPECT_FALSE(std::filesystem::exists(dir / "x.png"));
}

}  // namespace
