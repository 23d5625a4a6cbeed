/*
 * Pins the colour arithmetic to exact channel values, covering mixing, fading, shading, alpha
 * handling, theme shadows and contrast. Colours are stored premultiplied, so a channel may not
 * exceed its alpha, and most expected values follow from that rule plus rounding to the nearest
 * whole number. The contrast checks measure a ratio first and then use it to judge the colour
 * picked for readability.
 */
#include <gtest/gtest.h>

#include "wenlo_kit/paint/color_ops.hpp"
#include "wenlo_kit/theme/theme.hpp"

using namespace wenlo_kit;

TEST(ColorOps, MixWorksOnStoredChannels) {
  struct Case {
    Color32 a, b;
    float t;
    Color32 expected;
  } cases[] = {
      {Color32::from_rgb(255, 0, 0), Color32::from_rgb(0, 0, 255), 0.5f, Color32::from_rgb(128, 0, 128)},
      {Color32::from_rgb(255, 0, 0), Color32::from_rgb(0, 0, 255), 2.0f, Color32::from_rgb(0, 0, 255)},
      {Color32::from_rgb(255, 0, 0), Color32::from_rgb(0, 0, 255), -1.0f, Color32::from_rgb(255, 0, 0)},
      {Color32::from_rgb(10, 20, 30), Color32::from_rgb(10, 20, 30), 0.37f, Color32::from_rgb(10, 20, 30)},
      {Color32::transparent(), Color32::transparent(), 0.5f, Color32::transparent()},
      // Transparent to opaque: the opaque colour at half alpha, already premultiplied.
      {Color32::transparent(), Color32::from_rgb(79, 93, 240), 0.5f, Color32::from_rgba_premultiplied(40, 47, 120, 128)},
  };
  for (const auto& c : cases) EXPECT_EQ(color::mix(c.a, c.b, c.t), c.expected) << c.t;
}

// Alpha scales directly while the colour channels go through linear light. For white at 0.5, alpha
// is 127.5, rounded to 128, but the channels become 188, so they may exceed alpha here. Factors
// outside 0..1 are clamped: 1.5 changes nothing and -1.0 gives transparent.
TEST(ColorOps, LinearMultiplyFadesInLinearLight) {
  struct Case {
    Color32 c;
    float f;
    Color32 expected;
  } cases[] = {
      // Half the light of white is far brighter than half its stored value.
      {Color32::white(), 0.5f, Color32::from_rgba_premultiplied(188, 188, 188, 128)},
      {Color32::from_rgb(100, 100, 100), 0.5f, Color32::from_rgba_premultiplied(71, 71, 71, 128)},
      {Color32::from_rgb(249, 115, 22), 0.88f, Color32::from_rgba_premultiplied(235, 108, 20, 224)},
      {Color32::from_rgb(148, 163, 184), 0.45f, Color32::from_rgba_premultiplied(102, 113, 128, 115)},
      {Color32::from_rgb(1, 2, 3), 1.5f, Color32::from_rgb(1, 2, 3)},
      {Color32::from_rgb(1, 2, 3), -1.0f, Color32::transparent()},
  };
  for (const auto& c : cases) EXPECT_EQ(c.c.linear_multiply(c.f), c.expected) << c.f;
}

// The flag picks the direction: true goes toward black, false toward white. White for a
// translucent colour is its own alpha, so 100 at alpha 128 moves halfway to 128 and gives 114,
// where an opaque 100 moves halfway to 255 and gives 178. At t = 3 the sum would be 184, and it is
// cut to 128.
TEST(ColorOps, ShadeKeepsAlphaAndMovesTowardBlackOrWhite) {
  EXPECT_EQ(color::shade(Color32::from_rgb(100, 100, 100), false, 0.5f), Color32::from_rgb(178, 178, 178));
  EXPECT_EQ(color::shade(Color32::from_rgb(100, 100, 100), true, 0.5f), Color32::from_rgb(50, 50, 50));
  EXPECT_EQ(color::shade(Color32::from_rgba_premultiplied(100, 100, 100, 128), false, 0.5f),
            Color32::from_rgba_premultiplied(114, 114, 114, 128));
  EXPECT_EQ(color::shade(Color32::from_rgba_premultiplied(100, 100, 100, 128), true, 0.5f),
            Color32::from_rgba_premultiplied(50, 50, 50, 128));
  EXPECT_EQ(color::shade(Color32::transparent(), false, 0.5f), Color32::transparent());
  // t is not clamped; the result stays a valid premultiplied colour.
  EXPECT_EQ(color::shade(Color32::from_rgba_premultiplied(100, 100, 100, 128), false, 3.0f),
            Color32::from_rgba_premultiplied(128, 128, 128, 128));
}

TEST(ColorOps, UnmultipliedRoundsHalfUp) {
  EXPECT_EQ(Color32::from_rgba_unmultiplied(255, 255, 255, 128), Color32::from_rgba_premultiplied(128, 128, 128, 128));
  // Zero alpha wipes the colour channels too, so a fully transparent colour has one stored form.
  EXPECT_EQ(Color32::from_rgba_unmultiplied(79, 93, 240, 0), Color32::transparent());
  EXPECT_EQ(color::with_alpha(Color32::from_rgb(200, 100, 0), 44), Color32::from_rgba_unmultiplied(200, 100, 0, 44));
}

TEST(ColorOps, HairlineAndElevationShadows) {
  const Theme dark = Theme::dark_default();
  EXPECT_EQ(dark.hairline(), color::mix(dark.bg, dark.text, 0.1f));
  // The first argument selects the dark theme and the second the elevation level.
  const ElevationShadow top = theme::elevation_shadow(true, 2);
  EXPECT_EQ(top.offset_x, 0);
  EXPECT_EQ(top.offset_y, 18);
  EXPECT_EQ(top.blur, 44);
  EXPECT_EQ(top.spread, 0);
  EXPECT_EQ(top.color, Color32::from_rgba_unmultiplied(0, 0, 0, 168));
  EXPECT_EQ(theme::elevation_shadow(false, 0).color.a, 13);
  EXPECT_EQ(theme::elevation_shadow(false, 1).blur, 10);
}

// The ratio is (lighter + 0.05) / (darker + 0.05) on relative luminance, so argument order does
// not matter and black on white gives 1.05 / 0.05 = 21.
TEST(ColorOps, ContrastRatioAndTheNearestReadableColour) {
  EXPECT_NEAR(color::contrast_ratio(Color32::black(), Color32::white()), 21.0f, 0.01f);
  EXPECT_NEAR(color::contrast_ratio(Color32::white(), Color32::black()), 21.0f, 0.01f);
  EXPECT_NEAR(color::contrast_ratio(Color32::from_rgb(118, 118, 118), Color32::white()), 4.54f, 0.01f);
  // A translucent colour is laid over what is under it first: white at half alpha on black.
  EXPECT_NEAR(color::contrast_ratio(Color32{128, 128, 128, 128}, Color32::black(), Color32::black()),
              color::contrast_ratio(Color32::from_rgb(128, 128, 128), Color32::black()), 1e-4f);
  const Color32 grey = Color32::from_rgb(150, 150, 150);
  // The grey reaches only about 2.96 on white, so it is moved toward the black target until it
  // passes 4.5. On black it already has about 7.1 and must come back unchanged.
  const Color32 on_white = color::readable_on(grey, Color32::white(), Color32::black(), 4.5f);
  EXPECT_GE(color::contrast_ratio(on_white, Color32::white()), 4.5f);
  EXPECT_LT(on_white.r, grey.r);
  EXPECT_EQ(color::readable_on(grey, Color32::black(), Color32::white(), 3.0f), grey) << "already readable";
  EXPECT_EQ(color::readable_on(grey, grey, grey, 3.0f), grey) << "nothing reaches it: the target itself";
}
