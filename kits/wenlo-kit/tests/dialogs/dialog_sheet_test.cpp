/*
 * Drives the modal sheet and checks where it lies, what closes it and when it paints or stores
 * state. The geometry functions are called directly; the rest goes through a Harness, whose frames
 * run a closure from sheet_ui that presents one sheet and writes its outcome into a SheetRun. A
 * test first runs a few frames to let the layout settle, then queues one key or click and runs a
 * frame to deliver it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "wenlo_kit/dialogs/surface/frame.hpp"
#include "wenlo_kit/dialogs/surface/sheet.hpp"
#include "wenlo_kit/memory/ui_state.hpp"
#include "wenlo_kit/menu/popup.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"
#include "wenlo_kit_testing/harness.hpp"

using namespace wenlo_kit;
using namespace wenlo_kit::dialogs;
using wenlo_kit_testing::FrameRecord;
using wenlo_kit_testing::Harness;
using wenlo_kit_testing::HarnessOptions;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
const WidgetId kSheet = WidgetId::from_string("test-sheet");

// Instant, so tests about closing or layout need not wait for an entrance; EntranceFadesTheScrimIn
// turns that off. The label is what access_labelled finds for the overlay close button.
SheetSpec plain_spec(WidgetId id = kSheet) {
  SheetSpec s;
  s.id = id;
  s.close_label = "Close";
  s.instant = true;
  return s;
}

}  // namespace

TEST(DialogSheet, BoundsFollowTheScreen) {
  struct Case {
    Vec2 screen;
    float width;
    std::optional<float> max_height;
    float mx, my, card_w, cap;
  };
  // Each margin is 4% of its side, at most 24: 500 wide gives 20, while 1280 would give 51.2 and
  // gets 24. The width has a floor of 200, which gives way to the room between the margins: 156.25
  // - 2 * 6.25 leaves 143.75. The height cap works alike with a floor of 140: 100 becomes 140, but
  // a 120 px screen leaves 110.4. A NaN width takes the whole 1232, and a NaN height counts as no
  // limit.
  const Case cases[] = {
      {{1280, 800}, 520, std::nullopt, 24, 24, 520, 752},
      {{500, 400}, 520, std::nullopt, 20, 16, 460, 368},
      {{400, 800}, 520, std::nullopt, 16, 24, 368, 752},
      {{1280, 800}, 100, std::nullopt, 24, 24, 200, 752},
      {{1280, 800}, NAN, std::nullopt, 24, 24, 1232, 752},
      {{156.25f, 800}, 520, std::nullopt, 6.25f, 24, 143.75f, 752},
      {{1280, 800}, 520, 100.0f, 24, 24, 520, 140},
      {{1280, 800}, 520, NAN, 24, 24, 520, 752},
      {{1280, 800}, 520, 500.0f, 24, 24, 520, 500},
      {{1280, 120}, 520, 100.0f, 24, 4.8f, 520, 110.4f},
  };
  for (const Case& c : cases) {
    const sheet::Bounds b = sheet::bounds(Rect::from_min_size({}, c.screen), c.width, c.max_height);
    EXPECT_FLOAT_EQ(b.available.min.x, c.mx) << c.screen.x << "x" << c.screen.y;
    EXPECT_FLOAT_EQ(b.available.min.y, c.my);
    EXPECT_FLOAT_EQ(b.width, c.card_w) << c.width;
    EXPECT_FLOAT_EQ(b.height_cap, c.cap);
  }
  // The first sum is negative, 100 - 60 - 14 - 16 - 58 = -48, so the body keeps its floor of 40.
  // The second leaves 710 after 22 and 20, and the result is 4 lower.
  EXPECT_EQ(sheet::body_height_limit(100, 60, 14, 16, 58), 40.0f);
  EXPECT_EQ(sheet::body_height_limit(752, 0, 22, 20, 0), 706.0f);
}

TEST(DialogSheet, WithWidthTakesFiniteWidthsOfAtLeast240) {
  SheetSpec s;
  s.width = 333;
  EXPECT_EQ(s.with_width(NAN).width, 333);
  EXPECT_EQ(s.with_width(kInf).width, 333);
  EXPECT_EQ(s.with_width(100).width, 240);
  EXPECT_EQ(s.with_width(610).width, 610);
}

namespace {

// closes counts passes that reported a close, not frames, so one close told in two passes would
// show as 2.
struct SheetRun {
  SheetOutcome<void> out;
  int closes = 0;
};

// A sheet with a body of the given height and, when footer_h > 0, a footer of that content height.
Harness::UiFn sheet_ui(SheetRun& run, SheetSpec spec, float body_h = 120, float footer_h = 0) {
  // run is held by reference and must outlive the closure; the spec and heights are copied, so a
  // changed spec needs a new closure.
  return [&run, spec, body_h, footer_h](Ui& ui) {
    sheet::Content footer;
    // With footer_h 0 the Content stays empty, which is how present is told that there is no
    // footer.
    if (footer_h > 0) footer = [footer_h](Ui& f) { f.allocate_exact_size({40, footer_h}, Sense::hover()); };
    run.out = sheet::present(spec, ui.ctx(), [body_h](Ui& b) { b.allocate_exact_size({10, body_h}, Sense::hover()); },
                             footer);
    if (run.out.closed) ++run.closes;
  };
}

}  // namespace

TEST(DialogSheet, CardIsCentredAndEscapeCloses) {
  Harness h(HarnessOptions{.max_passes = 2});
  SheetRun run;
  const auto ui = sheet_ui(run, plain_spec());
  // The instant sheet measures itself in a discarded pass and shows in its first frame.
  const FrameRecord& first = h.frame(ui);
  EXPECT_EQ(first.passes(), 2);
  ASSERT_EQ(first.discards().size(), 1u);
  EXPECT_EQ(first.discards()[0], sheet::kMeasureReason);
  EXPECT_NE(first.access_labelled("Close"), nullptr);
  // The measured size is kept, so later frames need no discarded pass.
  h.frames(3, ui);
  EXPECT_EQ(h.last().passes(), 1);
  const Rect card = run.out.rect;
  EXPECT_FLOAT_EQ(card.width(), 520.0f);
  EXPECT_NEAR(card.center().x, 640.0f, 0.6f);
  EXPECT_NEAR(card.center().y, 400.0f, 0.6f);
  // The body starts 22 px below the top of a headerless card and ends 20 px above its bottom.
  EXPECT_NEAR(card.height(), 22 + 120 + 20, 0.6f);
  EXPECT_EQ(run.closes, 0);
  h.tap(Key::Escape).frame(ui);
  EXPECT_EQ(run.closes, 1);
  // Escape with a modifier is not the sheet's.
  h.tap(Key::Escape, Modifiers{.ctrl = true, .command = true}).frame(ui);
  EXPECT_EQ(run.closes, 1);
}

TEST(DialogSheet, EscapeIsLeftToAnOpenPopupAndToAHigherModal) {
  Harness h;
  SheetRun run;
  const auto ui = sheet_ui(run, plain_spec());
  h.frames(4, ui);
  // The popup is only marked as open under this id; the ui draws none.
  popup::open(h.ctx(), WidgetId::from_string("a-select"));
  h.tap(Key::Escape).frame(ui);
  EXPECT_EQ(run.closes, 0);
  EXPECT_TRUE(h.ctx().input().key_pressed(Key::Escape));  // not consumed
  popup::close(h.ctx(), WidgetId::from_string("a-select"));

  SheetRun upper;
  // The lower sheet runs first in each pass and so meets the Escape first; it must know that
  // another sheet lies above it and leave the key.
  const auto both = [&](Ui& root) {
    ui(root);
    sheet_ui(upper, plain_spec(WidgetId::from_string("upper")))(root);
  };
  h.frames(4, both);
  h.tap(Key::Escape).frame(both);
  EXPECT_EQ(run.closes, 0);
  EXPECT_EQ(upper.closes, 1);
}

TEST(DialogSheet, ScrimClicksOutsideTheCardClose) {
  Harness h;
  SheetRun run;
  const auto ui = sheet_ui(run, plain_spec());
  h.frames(4, ui);
  const Rect card = run.out.rect;
  // Points on the card's edges count as inside, at min and max alike; 3 px beyond the right edge
  // is scrim.
  h.click(card.min).frame(ui);  // the card's own corner
  h.click({card.max.x, card.center().y}).frame(ui);  // its right edge
  EXPECT_EQ(run.closes, 0);
  h.click({card.max.x + 3, card.center().y}).frame(ui);
  EXPECT_EQ(run.closes, 1);

  SheetRun kept;
  // plain_spec still gives this sheet a close label, so the missing button at the end shows that a
  // label alone does not bring one.
  SheetSpec no_scrim = plain_spec(WidgetId::from_string("progress-like"));
  no_scrim.dismiss_on_scrim = false;
  no_scrim.close_on_escape = false;
  no_scrim.tone = 0;
  const auto ui2 = sheet_ui(kept, no_scrim);
  h.frames(4, ui2);
  h.click({5, 5}).frame(ui2);
  h.tap(Key::Escape).frame(ui2);
  EXPECT_EQ(kept.closes, 0);
  EXPECT_EQ(h.last().access_labelled("Close"), nullptr);  // no overlay close button
}

TEST(DialogSheet, OverlayCloseButtonSitsInTheTopRightCorner) {
  Harness h;
  SheetRun run;
  const auto ui = sheet_ui(run, plain_spec());
  h.frames(4, ui);
  const auto* close = h.last().access_labelled("Close");
  ASSERT_NE(close, nullptr);
  const Rect card = run.out.rect;
  EXPECT_NEAR(close->rect.max.x, card.max.x - 10.0f, 1.01f);
  EXPECT_NEAR(close->rect.min.y, card.min.y + 10.0f, 1.01f);
  h.click(close->rect.center()).frame(ui);
  EXPECT_EQ(run.closes, 1);
}

TEST(DialogSheet, FooterHeightIsStoredOnlyWhenItMoves) {
  Harness h;
  SheetRun run;
  // An absent value under this key means that the assumed footer height of 58 still holds.
  const WidgetId key = ui_state::sheet_footer_key(kSheet);
  // 28 px of content: panel 54 + rule 1 is below the 58 floor, nothing is written.
  h.frames(4, sheet_ui(run, plain_spec(), 80, 28));
  EXPECT_FALSE(ui_state::get_f32(h.ctx(), key));
  // 31.8 px: 58.8 against the assumed 58 moves by 0.8, so it is stored.
  h.frames(3, sheet_ui(run, plain_spec(), 80, 31.8f));
  ASSERT_TRUE(ui_state::get_f32(h.ctx(), key));
  EXPECT_NEAR(*ui_state::get_f32(h.ctx(), key), 58.8f, 1e-3);
  // The settled sheet asks for nothing more.
  EXPECT_FALSE(h.frame(sheet_ui(run, plain_spec(), 80, 31.8f)).repaint());
}

TEST(DialogSheet, ScrimPaintsOnlyWhenVisible) {
  Harness h;
  struct Case {
    bool dark;
    float t;
    std::optional<Color32> fill;
  };
  // The fade scales alpha alone: dark 128 at half is 64. At 0.002 it would be 0.256, less than one
  // step, and no shape is added at all.
  const Case cases[] = {
      {true, 1.0f, Color32::from_rgba_unmultiplied(8, 10, 14, 128)},
      {false, 1.0f, Color32::from_rgba_unmultiplied(15, 20, 30, 52)},
      {true, 0.5f, Color32::from_rgba_unmultiplied(8, 10, 14, 64)},
      {true, 0.001f, std::nullopt},
      {true, 0.002f, std::nullopt},
  };
  for (const Case& c : cases) {
    Theme theme = c.dark ? Theme::dark_default() : Theme::light_default();
    const auto& f = h.frame([&](Ui& ui) {
      Painter p = ui.painter();
      sheet::paint_scrim(ui.ctx(), p, theme, c.t);
    });
    const auto rects = f.shapes<RectShape>();
    if (!c.fill) {
      EXPECT_TRUE(rects.empty()) << c.t;
      continue;
    }
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0]->fill, *c.fill);
    EXPECT_EQ(rects[0]->rect, h.ctx().screen_rect());
  }
}

TEST(DialogSheet, EntranceFadesTheScrimIn) {
  Harness h;
  SheetRun run;
  SheetSpec spec = plain_spec();
  spec.instant = false;
  // Set before the first frame, because the final alpha of 128 is the dark scrim's; the light one
  // ends at 52.
  apply_theme(Theme::dark_default(), h.ctx());
  const auto ui = sheet_ui(run, spec);
  std::vector<std::uint8_t> alphas;
  for (int i = 0; i < 30; ++i) {
    const auto& f = h.frame(ui);
    // Stays 0 in a frame that paints no full-screen rect, so the list still sorts if the fade
    // starts with nothing drawn.
    std::uint8_t a = 0;
    for (const auto* r : f.shapes<RectShape>()) {
      if (r->rect == h.ctx().screen_rect()) a = r->fill.a;
    }
    alphas.push_back(a);
  }
  EXPECT_TRUE(std::is_sorted(alphas.begin(), alphas.end()));
  EXPECT_EQ(alphas.back(), 128);
  // Once the fade has ended the sheet must stop asking for frames, or an idle window would keep
  // redrawing.
  EXPECT_FALSE(h.frame(ui).repaint());
}
