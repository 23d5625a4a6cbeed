// kit-gallery's dialogs page: one picture per dialog state, in a window under Xvfb.
#include <gtest/gtest.h>

#include "json_core/parse.hpp"
#include "tolvane_testing/fixtures.hpp"
#include "wenlo_kit/host/png.hpp"
#include "wenlo_kit_testing/xvfb.hpp"

using tolvane_testing::run;
using tolvane_testing::shell_quote;
using tolvane_testing::TempDir;

TEST(DialogsGallery, OutWritesOnePicturePerStateWithTheScrimOverTheWorkspace) {
  TempDir dir;
  const std::string tool = shell_quote((tolvane_testing::bin_dir() / "tolvane-dev").string());
  const auto r = wenlo_kit_testing::xvfb_run(tool + " kit-gallery dialogs --theme light --out " +
                                             shell_quote((dir / "shots").string()));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  auto report = json_core::parse(r.out);
  ASSERT_TRUE(report.has_value()) << r.out;
  const auto* shots = report->find("screenshots");
  ASSERT_NE(shots, nullptr);
  ASSERT_EQ(shots->as_array().size(), 6u);
  for (const auto& shot : shots->as_array()) {
    const std::string state = shot.find("state")->as_string();
    const auto png = wenlo_kit::read_png(dir / "shots" / ("dialogs-" + state + "-light.png"));
    ASSERT_TRUE(png.has_value()) << state;
    EXPECT_EQ(png->width, 1280);
    EXPECT_EQ(png->height, 800);
    if (state == "callout") continue;  // no sheet
    // The light scrim (rgb 15, 20, 30 at 52) darkens the corner of the workspace, and the card
    // in the middle is lighter than it.
    const auto* corner = &png->rgba[(static_cast<std::size_t>(790) * png->width + 5) * 4];
    const auto* middle = &png->rgba[(static_cast<std::size_t>(400) * png->width + 640) * 4];
    EXPECT_LT(corner[0], 235) << state;
    EXPECT_GT(middle[0] + middle[1] + middle[2], corner[0] + corner[1] + corner[2]) << state;
  }

  const auto bad = run(tool + " kit-gallery dialogs --out " + shell_quote((dir / "x").string()) + " --headless");
  EXPECT_NE(bad.exit_code, 0);
}
