/*
 * Runs the progress bar in a test harness and measures what it paints and reports. The caller
 * hands in the progress each frame, while the bar's id ties successive frames together so that a
 * new value can glide. Time moves only as the harness steps it, which lets the tests look at the
 * middle of an animation. The fill is found by its accent colour and serves as the yardstick for
 * the light effects painted over it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "wenlo_kit/components/progress_bar.hpp"
#include "wenlo_kit/paint/color_ops.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"
#include "wenlo_kit_testing/harness.hpp"

using namespace wenlo_kit;
using wenlo_kit_testing::FrameRecord;
using wenlo_kit_testing::Harness;

namespace {

// The two keys differ only in the third argument, which turns reduced motion on.
constexpr ThemeKey kDark = make_theme_key(KitAccent::Blue, ThemePreference::Dark, false, true);
constexpr ThemeKey kReduced = make_theme_key(KitAccent::Blue, ThemePreference::Dark, true, true);

// The rectangles painted in the tone colour (the fill), widest last.
std::vector<const RectShape*> fills(const FrameRecord& f, Color32 tone) {
  // The pointers refer into the record passed in, so use them only while that record lives.
  std::vector<const RectShape*> out;
  for (const RectShape* r : f.shapes<RectShape>()) {
    if (r->fill == tone) out.push_back(r);
  }
  return out;
}

}  // namespace

// Heights are held to 3..14. NaN and infinity are dropped before the clamp, so infinity keeps the
// earlier 6 instead of becoming 14.
TEST(ProgressBar, HeightIsClampedAndNonFiniteIgnored) {
  EXPECT_EQ(ProgressBar{}.height(20).bar_height, 14.0f);
  EXPECT_EQ(ProgressBar{}.height(1).bar_height, 3.0f);
  EXPECT_EQ(ProgressBar{.bar_height = 6}.height(NAN).bar_height, 6.0f);
  EXPECT_EQ(ProgressBar{.bar_height = 6}.height(INFINITY).bar_height, 6.0f);
}

TEST(ProgressBar, FillGlidesToANewValueOrJumpsWithReducedMotion) {
  for (ThemeKey key : {kDark, kReduced}) {
    // A new harness for each key, so the second run does not start from the first one's animation
    // state.
    Harness h;
    const Theme t = theme::apply_key(key, h.ctx());
    float progress = 0.2f;
    Rect track;
    // Captures progress by reference: changing the variable between frames is how a new value
    // reaches the same bar.
    auto ui = [&](Ui& root) {
      root.set_width(200);
      track = progress_bar::show(ProgressBar{.id_source = "p", .progress = progress}, root).rect;
    };
    const auto& first = h.frame(ui);
    ASSERT_EQ(fills(first, t.accent).size(), 1u);
    // The first frame shows the value at once, with no glide up from zero.
    EXPECT_NEAR(fills(first, t.accent)[0]->rect.width(), 0.2f * track.width(), 0.01f);
    progress = 0.8f;
    h.frame(ui);  // the glide starts
    const auto& mid = h.advance(0.07 - 1.0 / 60).frame(ui);
    const float w = fills(mid, t.accent)[0]->rect.width() / track.width();
    if (t.reduced_motion) {
      EXPECT_NEAR(w, 0.8f, 1e-4f);
    } else {
      // Halfway through the glide from 0.2 to 0.8 the fill stands at 0.5 of the track. The
      // tolerance allows for the frame not falling exactly on the midpoint.
      EXPECT_NEAR(w, 0.5f, 0.02f);
      // The bar must ask for more frames while it moves, or an idle window would stop the glide
      // partway.
      EXPECT_TRUE(mid.repaint());
      const auto& done = h.advance(0.1).frame(ui);
      EXPECT_NEAR(fills(done, t.accent)[0]->rect.width() / track.width(), 0.8f, 1e-4f);
    }
  }
}

TEST(ProgressBar, ValueTextPercentageAndIndeterminateSweep) {
  struct Case {
    ProgressBar bar;
    const char* text;  // nullptr: no value text
  } cases[] = {
      {{.id_source = "a", .progress = 0.456f, .show_value = true}, "46%"},
      {{.id_source = "b", .progress = 0.999f, .show_value = true}, "100%"},
      {{.value_text = "3 of 7", .id_source = "c", .progress = 0.4f}, "3 of 7"},
      {{.id_source = "d", .progress = 0.4f, .indeterminate = true, .show_value = true}, nullptr},
      {{.id_source = "e", .progress = 0.4f}, nullptr},
  };
  // The percentage is rounded, not cut: 0.456 gives 46% and 0.999 gives 100%. A text of the
  // caller's own shows without show_value, while an indeterminate bar shows no percentage even
  // when asked.
  for (const auto& c : cases) {
    Harness h;
    theme::apply_key(kDark, h.ctx());
    const auto& f = h.frame([&](Ui& root) { progress_bar::show(c.bar, root); });
    const auto texts = f.shapes<TextShape>();
    if (c.text == nullptr) {
      EXPECT_TRUE(texts.empty()) << c.bar.id_source;
    } else {
      ASSERT_EQ(texts.size(), 1u) << c.bar.id_source;
      EXPECT_EQ(texts[0]->layout->text, c.text);
    }
  }
}

TEST(ProgressBar, MinimumFillHaloAndReducedMotionSegment) {
  Harness h;
  const Theme t = theme::apply_key(kReduced, h.ctx());
  // The 200 px track gives the numbers. A progress of 0.003 would be 0.6 px, so the fill is raised
  // to the bar height, 8 px, enough for its round ends. The indeterminate segment under reduced
  // motion stands still at 0.35 * 200 = 70 px and is 60 px wide. The halo is absent at height 4
  // and present from 5 on.
  struct Case {
    float height;
    float progress;
    bool indeterminate;
    float fill_min;  // of the track width
    float fill_width;
    bool halo;
  } cases[] = {
      {8, 0.003f, false, 0, 8, true},
      {4, 0.5f, false, 0, 100, false},
      {5, 0.5f, false, 0, 100, true},
      {8, 0.5f, true, 0.35f, 60, true},
  };
  for (const auto& c : cases) {
    Rect track;
    const auto& f = h.frame([&](Ui& root) {
      root.set_width(200);
      track = progress_bar::show(ProgressBar{.id_source = "bar", .progress = c.progress, .bar_height = c.height,
                                             .indeterminate = c.indeterminate},
                                 root)
                  .rect;
    });
    ASSERT_FLOAT_EQ(track.width(), 200);
    const auto tone = fills(f, t.accent);
    ASSERT_EQ(tone.size(), 1u);
    EXPECT_NEAR(tone[0]->rect.left() - track.left(), c.fill_min * 200, 1e-3f);
    EXPECT_NEAR(tone[0]->rect.width(), c.fill_width, 1e-3f) << c.height;
    const std::size_t rects = f.shapes<RectShape>().size();
    EXPECT_EQ(rects, c.halo ? 3u : 2u) << c.height;  // track, halo, fill
  }
}

// The sheen and the tip light only the fill: over its round ends they would speck the track.
TEST(ProgressBar, TheSheenAndTheTipStayInsideTheFillsRoundEnds) {
  Harness h;
  const Theme t = theme::apply_key(kDark, h.ctx());
  const auto ui = [&](Ui& root) {
    root.set_width(200);
    progress_bar::show(ProgressBar{.id_source = "bar", .progress = 0.5f, .bar_height = 8}, root);
  };
  h.frame(ui);
  // Fourteen steps of 0.1 s sample the moving sheen at many places, since a single frame could
  // catch it well away from the ends.
  for (int step = 0; step < 14; ++step) {
    const auto& f = h.advance(0.1).frame(ui);
    const auto tone = fills(f, t.accent);
    ASSERT_EQ(tone.size(), 1u);
    const Rect fill = tone[0]->rect;
    // Radius of the round ends. The fill here is about 100 px long and 8 px high, so the sheen may
    // show only from 4 to 96 px.
    const float cap = fill.height() * 0.5f;
    for (const PaintRecord& p : f.paints) {
      // The white overlays: premultiplied greys, neither clear nor opaque.
      const auto white = [](Color32 c) { return c.r == c.a && c.g == c.a && c.a > 0 && c.a < 255; };
      if (const auto* r = std::get_if<RectShape>(&p.shape); r != nullptr && white(r->fill)) {
        // An overlay may reach past the fill as long as its clip cuts it off, so only the visible
        // part is judged.
        const Rect shown = r->rect.intersect(p.clip);
        if (!shown.is_positive()) continue;
        EXPECT_GE(shown.left(), fill.left() + cap - 0.01f) << "step " << step;
        EXPECT_LE(shown.right(), fill.right() - cap + 0.01f) << "step " << step;
      } else if (const auto* d = std::get_if<CircleShape>(&p.shape); d != nullptr && white(d->fill)) {
        EXPECT_LE(d->radius, cap + 0.01f);
        EXPECT_LE(d->center.x + d->radius, fill.right() + 0.01f);
        // The circle itself may extend left of the end cap, so its clip has to start there.
        EXPECT_GE(p.clip.left(), fill.right() - cap - 0.01f) << "the tip lights the end only";
      }
    }
  }
}

// The record gives what the bar shows: the rounded percentage, and it is never disabled.
TEST(ProgressBar, TheRecordGivesThePercentageAndIsAlwaysEnabled) {
  Harness h;
  theme::apply_key(kDark, h.ctx());
  const auto& f = h.frame([&](Ui& root) {
    UiBuilder off;
    // The bar is painted inside a disabled ui, so an enabled record cannot simply be inherited
    // from the parent.
    off.disabled = true;
    root.scope_builder(off, [&](Ui& child) {
      progress_bar::show(ProgressBar{.label = "Saving", .id_source = "bar", .progress = 0.456f}, child);
    });
  });
  const auto* rec = f.access_labelled("Saving");
  ASSERT_NE(rec, nullptr);
  EXPECT_TRUE(rec->info.enabled);
  ASSERT_TRUE(rec->info.value.has_value());
  EXPECT_EQ(*rec->info.value, 46.0);
}
