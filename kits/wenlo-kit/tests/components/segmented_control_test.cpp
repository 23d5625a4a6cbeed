/*
 * Drives a strip of segments with keys and clicks, then checks the pick, the focus, the painted
 * pill and the focus ring. A small functor holds the selection and the last response between
 * frames, and the control writes the selection through it. Segment places come from the
 * accessibility records of the last frame, so a frame has to run before anything can be clicked.
 * The later tests cover how the width is set and shared out.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "wenlo_kit/components/segmented_control.hpp"
#include "wenlo_kit/input/focus.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"
#include "wenlo_kit_testing/harness.hpp"

using namespace wenlo_kit;
using wenlo_kit_testing::FrameRecord;
using wenlo_kit_testing::Harness;

namespace {

// Light, so the pill is a plain rect in `surface`; reduced motion, so it moves with the pick.
Theme light(Harness& h) {
  return theme::apply_key(make_theme_key(KitAccent::Blue, ThemePreference::Light, true, false), h.ctx());
}

// Stands in for the caller's state. The root id is filled in during a frame, so seg() gives usable
// ids only after the first one.
struct Strip {
  std::size_t selected = 0;
  std::vector<SegmentOption> segments;
  SegmentedControl control{.id_source = "meter"};
  Response response;
  WidgetId root;

  void operator()(Ui& ui) {
    root = ui.id();
    response = segmented_control::show(control, ui, selected, segments);
  }
  // Repeats the id path the control builds, starting with its id_source "meter". A change to
  // either breaks the focus checks.
  WidgetId seg(std::size_t i) const { return root.child("meter").child("segments").child("seg", i); }
};

// Disabled segments have records too, so a position in this list is also the segment index.
std::vector<Rect> segment_rects(const FrameRecord& f) {
  std::vector<Rect> out;
  for (const auto* a : f.access_with_role(WidgetRole::RadioButton)) out.push_back(a->rect);
  return out;
}

// Indices of the segments a pill is painted on.
std::vector<std::size_t> pills(const FrameRecord& f, const Theme& t) {
  const auto rects = segment_rects(f);
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < rects.size(); ++i) {
    for (const auto* r : f.shapes<RectShape>()) {
      // Exact equality of the rectangles works only because reduced motion puts the pill straight
      // onto its segment; a gliding pill would match none.
      if (r->fill == t.surface && r->rect == rects[i]) out.push_back(i);
    }
  }
  return out;
}

bool ring_on(const FrameRecord& f, const Theme& t, const Rect& segment) {
  for (const auto* r : f.shapes<RectShape>()) {
    // The ring is drawn just inside the segment, so its rectangle is the segment's shrunk by 0.75
    // on each side.
    if (r->stroke.color == t.accent && r->rect == segment.shrink(0.75f)) return true;
  }
  return false;
}

}  // namespace

TEST(SegmentedControl, KeysMoveFocusAndSelectionTogetherOverEnabledSegments) {
  struct Case {
    std::array<bool, 3> enabled;
    Key key;
    std::size_t expect;
  } cases[] = {
      {{true, true, true}, Key::ArrowLeft, 2},  // wraps
      {{true, true, true}, Key::ArrowRight, 1},
      {{true, true, true}, Key::End, 2},
      {{true, true, true}, Key::Home, 0},
      {{true, false, true}, Key::ArrowRight, 2},  // skips the disabled one
      {{true, false, true}, Key::ArrowLeft, 2},
  };
  for (const auto& c : cases) {
    Harness h;
    const Theme t = light(h);
    Strip s;
    s.segments = {{"A", kNoIcon, c.enabled[0]}, {"B", kNoIcon, c.enabled[1]}, {"C", kNoIcon, c.enabled[2]}};
    auto ui = [&](Ui& root) { s(root); };
    h.frame(ui);
    // Clicking the segment that is already selected gives the strip focus without a change, so
    // each key starts from index 0.
    h.click(segment_rects(h.last())[0].center()).frame(ui);
    ASSERT_EQ(h.last().focused, s.seg(0));
    EXPECT_FALSE(s.response.changed());  // already selected
    const auto& f = h.tap(c.key).frame(ui);
    EXPECT_EQ(s.selected, c.expect) << static_cast<int>(c.key);
    // Home from index 0 lands where it started and must not report a change.
    EXPECT_EQ(s.response.changed(), c.expect != 0);
    EXPECT_EQ(f.focused, s.seg(c.expect));
    EXPECT_EQ(pills(f, t), std::vector<std::size_t>{c.expect});
    // One more frame without input: the change lasts a single frame, while the ring stays with the
    // new segment.
    h.frame(ui);
    EXPECT_FALSE(s.response.changed());
    EXPECT_TRUE(ring_on(h.last(), t, segment_rects(h.last())[c.expect]));
  }
}

TEST(SegmentedControl, ClickSelectsAndFocusOnClickDecidesTheRing) {
  for (const bool focus_on_click : {true, false}) {
    Harness h;
    const Theme t = light(h);
    Strip s;
    s.segments = {{"Solo"}, {"Mix"}, {"Off", kNoIcon, false}};
    s.control.focus_on_click = focus_on_click;
    auto ui = [&](Ui& root) { s(root); };
    h.frame(ui);
    const auto rects = segment_rects(h.last());
    h.move_to(rects[1].center()).frame(ui);
    // The button is held here, so the ring is checked before the release that completes the click.
    // With focus_on_click off, the pick still works but neither focus nor ring follows.
    h.press(rects[1].center()).frame(ui);
    const auto& held = h.last();
    EXPECT_EQ(ring_on(held, t, rects[1]), focus_on_click);
    h.release(rects[1].center()).frame(ui);
    EXPECT_EQ(s.selected, 1u);
    EXPECT_TRUE(s.response.changed());
    const auto& after = h.frame(ui);
    EXPECT_FALSE(s.response.changed());
    EXPECT_EQ(ring_on(after, t, rects[1]), focus_on_click);
    EXPECT_EQ(after.focused == s.seg(1), focus_on_click);
    // A disabled segment keeps its place and record but cannot be picked.
    h.click(rects[2].center()).frame(ui);
    EXPECT_EQ(s.selected, 1u);
    const auto radios = h.last().access_with_role(WidgetRole::RadioButton);
    ASSERT_EQ(radios.size(), 3u);
    EXPECT_FALSE(radios[2]->info.enabled);
    EXPECT_EQ(radios[1]->info.selected, true);
  }
}

// Index 9 of two segments is allowed and simply selects nothing visible; clicking the second
// segment brings the index back into range as 1.
TEST(SegmentedControl, IndexPastTheLastShowsNoPillUntilAPick) {
  Harness h;
  const Theme t = light(h);
  Strip s;
  s.selected = 9;
  s.segments = {{"4/4"}, {"3/4"}};
  auto ui = [&](Ui& root) { s(root); };
  EXPECT_TRUE(pills(h.frame(ui), t).empty());
  h.click(segment_rects(h.last())[1].center()).frame(ui);
  EXPECT_EQ(s.selected, 1u);
  EXPECT_EQ(pills(h.last(), t), std::vector<std::size_t>{1});
}

TEST(SegmentedControl, WidthsShareTheInsetInProportion) {
  const std::vector<float> natural{60, 40, 100};
  // The inset takes 4 px, leaving 296 to share over a natural total of 200: 60 / 200 * 296 = 88.8.
  const auto w = segmented_control::share_widths(natural, 300);
  ASSERT_EQ(w.size(), 3u);
  EXPECT_NEAR(w[0], 88.8f, 1e-4);
  EXPECT_NEAR(w[1], 59.2f, 1e-4);
  EXPECT_NEAR(w[2], 148.0f, 1e-4);
  // With a total of zero there is no proportion to follow, so the widths stay zero instead of
  // becoming NaN.
  EXPECT_EQ(segmented_control::share_widths(std::vector<float>{0, 0}, 300), (std::vector<float>{0, 0}));

  struct Case {
    float set;
    float expect_width;
  } cases[] = {{-10, 4}, {300, 300}, {5000, 1280}};  // the harness ui is 1280 wide
  for (const auto& c : cases) {
    Harness h;
    light(h);
    Strip s;
    s.segments = {{"A"}, {"B"}};
    s.control.width(c.set).width(std::nanf(""));  // NaN leaves the width as it was
    h.frame([&](Ui& root) { s(root); });
    EXPECT_FLOAT_EQ(s.response.rect.width(), c.expect_width) << c.set;
    EXPECT_FLOAT_EQ(s.response.rect.height(), 24);  // Default on a compact theme
  }
}

TEST(SegmentedControl, NaturalWidthAndElidedLabels) {
  Harness h;
  light(h);
  Strip s;
  s.segments = {{"Natural"}, {"Wide label", icon::kSearch}};
  s.control.size = ControlSize::Large;
  h.frame([&](Ui& root) { s(root); });
  const auto texts = h.last().shapes<TextShape>();
  ASSERT_EQ(texts.size(), 2u);
  // A segment with only text adds 22 px to its label, one with an icon 38 px, and the strip adds
  // its 4 px inset once.
  const float natural = texts[0]->layout->width() + 22 + texts[1]->layout->width() + 38 + 4;
  EXPECT_NEAR(s.response.rect.width(), natural, 0.01);
  EXPECT_FLOAT_EQ(s.response.rect.height(), 34);

  // 60 px is far below the natural width, so a label has to give way and end in an ellipsis.
  s.control.width(60);
  h.frame([&](Ui& root) { s(root); });
  bool elided = false;
  for (const auto* text : h.last().shapes<TextShape>()) elided |= text->layout->text.ends_with("\u2026");
  EXPECT_TRUE(elided);
}
