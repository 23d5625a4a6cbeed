/*
 * Checks the zoom arithmetic on plain numbers first, then drives the control and the wheel gesture
 * through a headless harness, frame by frame. The control tests share a Rig that draws the row,
 * finds widgets by their accessibility label in the last frame and clicks their centres. A frame
 * therefore has to run before a widget can be looked up, and again after the zoom or language is
 * set directly.
 */
#include <gtest/gtest.h>

#include "wenlo_kit/i18n/language.hpp"
#include "wenlo_kit_testing/harness.hpp"
#include "wenlo_notation_kit/staff_zoom.hpp"

namespace {

using namespace wenlo_kit;
using namespace wenlo_notation_kit::staff_zoom;

TEST(StaffZoom, ScaleStepsAndGestures) {
  // Below and above the range the scale stops at the limits, 550 and 2400 per mille.
  EXPECT_FLOAT_EQ(zoom_scale(100), 0.55f);
  EXPECT_FLOAT_EQ(zoom_scale(1250), 1.25f);
  EXPECT_FLOAT_EQ(zoom_scale(9000), 2.4f);

  struct Step {
    std::uint16_t zoom;
    std::optional<std::uint16_t> in, out;
  };
  // Covers a zoom between presets (1100 goes to 1250 or 1000), one on a preset, both ends, and
  // values outside the range, which step back to the nearest end.
  const Step steps[] = {
      {1100, 1250, 1000}, {1000, 1250, 750}, {550, 750, std::nullopt}, {2400, std::nullopt, 2000},
      {500, 550, std::nullopt}, {3000, std::nullopt, 2400},
  };
  for (const auto& s : steps) {
    EXPECT_EQ(step_target(s.zoom, ZoomDirection::In), s.in) << s.zoom;
    EXPECT_EQ(step_target(s.zoom, ZoomDirection::Out), s.out) << s.zoom;
  }

  struct Gesture {
    std::uint16_t zoom;
    float factor;
    std::uint16_t after;
  };
  // In order: 300 is raised to 550; a factor within the tolerance changes nothing; a plain step;
  // 4000 is cut to 2400; a factor of zero lands on the minimum; an infinite factor is ignored.
  const Gesture gestures[] = {
      {600, 0.5f, 550}, {1000, 1.00005f, 1000}, {1000, 1.1f, 1100}, {2000, 2.0f, 2400}, {1000, 0.0f, 550},
      {1000, INFINITY, 1000},
  };
  for (const auto& g : gestures) EXPECT_EQ(zoomed_by(g.zoom, g.factor), g.after) << g.zoom << " x " << g.factor;
}

TEST(StaffZoom, PercentTextPerLanguage) {
  for (CatalogLanguage language : kCatalogLanguages) {
    // A language added to kCatalogLanguages is expected to have no space unless it is listed here.
    const bool spaced = language == CatalogLanguage::German || language == CatalogLanguage::French ||
                        language == CatalogLanguage::Spanish || language == CatalogLanguage::Russian;
    EXPECT_EQ(percent_text(language, 1250), spaced ? "125\u00A0%" : "125%") << static_cast<int>(language);
  }
  // 2400 lays out like 1800 but reads as what it is.
  EXPECT_EQ(percent_text(CatalogLanguage::English, 2400), "240%");
  // The text shows the clamped zoom: 100 reads as 550 per mille.
  EXPECT_EQ(percent_text(CatalogLanguage::English, 100), "55%");
}

// Holds the zoom across frames as an application would, since the control itself keeps no copy.
struct Rig {
  wenlo_kit_testing::Harness h{wenlo_kit_testing::HarnessOptions{{400.0f, 120.0f}, 1, 1.0 / 60.0, true}};
  std::uint16_t zoom = 1000;
  bool right_to_left = false;

  const wenlo_kit_testing::FrameRecord& frame() {
    return h.frame([&](Ui& ui) {
      const Layout layout = right_to_left ? Layout::right_to_left(Align::Center) : Layout::left_to_right(Align::Center);
      ui.with_layout(layout, [&](Ui& row) { staff_zoom_control(row, zoom, "Reset zoom"); });
    });
  }
  const AccessRecord& at(std::string_view label) {
    const AccessRecord* r = h.last().access_labelled(label);
    EXPECT_NE(r, nullptr) << label;
    return *r;
  }
  // Aims at the position recorded in the last frame, then runs the frame in which the control sees
  // the click.
  void click(std::string_view label) {
    const Vec2 c = at(label).rect.center();
    h.click(c);
    frame();
  }
};

TEST(StaffZoomControl, ButtonsStepResetAndDisableAtTheEnds) {
  Rig rig;
  rig.frame();
  // Out, percentage, in from left to right.
  EXPECT_LT(rig.at("Zoom out").rect.left(), rig.at("100%").rect.left());
  EXPECT_LT(rig.at("100%").rect.left(), rig.at("Zoom in").rect.left());
  rig.click("Zoom in");
  EXPECT_EQ(rig.zoom, 1250);
  // The percentage was drawn before the "in" button changed the zoom, so the control must ask for
  // another frame.
  EXPECT_TRUE(rig.h.last().repaint());

  rig.zoom = 2400;
  // Redraws after the direct assignment, so that the records and the label "240%" match the new
  // zoom.
  rig.frame();
  EXPECT_FALSE(rig.at("Zoom in").info.enabled);
  EXPECT_TRUE(rig.at("Zoom out").info.enabled);
  // A click on the disabled button must leave the zoom alone.
  rig.click("Zoom in");
  EXPECT_EQ(rig.zoom, 2400);
  // The percentage button is found by its own text, which changes with the zoom.
  rig.click("240%");
  EXPECT_EQ(rig.zoom, 1000);

  rig.zoom = 550;
  rig.frame();
  EXPECT_FALSE(rig.at("Zoom out").info.enabled);
  // The reset stays enabled at the minimum; just the button without a target is disabled.
  EXPECT_TRUE(rig.at("55%").info.enabled);
  rig.click("Zoom out");
  EXPECT_EQ(rig.zoom, 550);
}

TEST(StaffZoomControl, ReadsOutToInInARightToLeftRow) {
  Rig rig;
  rig.right_to_left = true;
  rig.frame();
  // The same left-to-right order as in the other layout, although the widgets are added in
  // reverse.
  EXPECT_LT(rig.at("Zoom out").rect.left(), rig.at("100%").rect.left());
  EXPECT_LT(rig.at("100%").rect.left(), rig.at("Zoom in").rect.left());
}

TEST(StaffZoomControl, PercentageInGerman) {
  Rig rig;
  rig.frame();
  // The language lives in the context and is read anew by the control, so the next frame has the
  // German texts.
  i18n::window::set_language(rig.h.ctx(), CatalogLanguage::German);
  rig.frame();
  EXPECT_NE(rig.h.last().access_labelled("100\u00A0%"), nullptr);
  EXPECT_NE(rig.h.last().access_labelled("Vergrößern"), nullptr);
}

TEST(StaffWheelZoom, OnlyOverTheRectAndTakesTheGesture) {
  wenlo_kit_testing::Harness h{wenlo_kit_testing::HarnessOptions{{400.0f, 300.0f}, 1, 1.0 / 60.0, true}};
  // Covers the left half of the 400-point window: x = 300 is outside, x = 100 inside.
  const Rect rect = Rect::from_min_size({0.0f, 0.0f}, {200.0f, 300.0f});
  std::uint16_t zoom = 1000;
  float left_over = 1.0f;
  const auto frame = [&] {
    h.frame([&](Ui& ui) {
      wheel_zoom(ui, rect, zoom);
      // Read after wheel_zoom in the same frame: 1.5 means the pinch was left for others, 1.0 that
      // it was taken.
      left_over = ui.ctx().input().zoom_delta();
    });
  };
  Event pinch;
  pinch.kind = Event::Kind::Zoom;
  pinch.factor = 1.5f;

  h.move_to({300.0f, 100.0f}).event(pinch);
  frame();
  EXPECT_EQ(zoom, 1000);
  EXPECT_FLOAT_EQ(left_over, 1.5f);

  h.move_to({100.0f, 100.0f}).event(pinch);
  frame();
  EXPECT_EQ(zoom, 1500);
  EXPECT_FLOAT_EQ(left_over, 1.0f);

  // Ctrl+wheel zooms as well.
  h.wheel({0.0f, 1.0f}, Modifiers::ctrl_command());
  frame();
  // Fixes no amount for a wheel notch, just that it enlarges from 1500, which is still below the
  // maximum.
  EXPECT_GT(zoom, 1500);
}

}  // namespace
