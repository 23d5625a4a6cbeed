/*
 * Covers the modal dialog from its geometry to its entrance, its ways of being dismissed and its
 * painting. Most tests call modal::show each frame on a Screen and read the returned
 * ModalResponse, whose dismissed flag tells the caller to close; the dialog goes on showing as
 * long as it is called. Other tests call the helpers directly with plain numbers or a recorder.
 * State such as the entrance time and the footer height is kept per modal id between frames, so
 * tests run several frames before they rely on it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "wenlo_kit/components/modal.hpp"
#include "wenlo_kit/components/scrim.hpp"
#include "wenlo_kit/memory/ui_state.hpp"
#include "wenlo_kit/menu/popup.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"
#include "wenlo_kit_testing/harness.hpp"

using namespace wenlo_kit;
using wenlo_kit_testing::Harness;
using wenlo_kit_testing::HarnessOptions;

namespace {

constexpr ThemeKey kDark = make_theme_key(KitAccent::Blue, ThemePreference::Dark, false, true);
constexpr ThemeKey kReduced = make_theme_key(KitAccent::Blue, ThemePreference::Dark, true, true);

Modal settings_modal() {
  Modal m;
  // The state is keyed by this id, so a test that shows two dialogs at once must give the second
  // another one.
  m.id = WidgetId::from_string("tv-settings-modal");
  m.title = "Settings";
  m.subtitle = "Appearance and language";
  m.icon = 195;
  m.icon_tone = Intent::Accent;
  return m;
}

// A harness with a screen of this size and the theme applied.
struct Screen {
  // Reduced motion is the default, so dialogs stand in their final place at once and only the
  // entrance test has to deal with time.
  explicit Screen(Vec2 size, ThemeKey key = kReduced) : h(HarnessOptions{.size = size}) { theme::apply_key(key, h.ctx()); }
  Harness h;
};

}  // namespace

TEST(Modal, AvailableRectAndDialogSize) {
  struct Case {
    Vec2 screen;
    Rect available;
  } rects[] = {{{1000, 600}, {{12, 8}, {988, 592}}}, {{100, 50}, {{10, 5}, {90, 45}}}, {{20, 20}, {{2, 2}, {34, 34}}}};
  for (const auto& c : rects) {
    Screen h_screen(c.screen);
  Harness& h = h_screen.h;
    h.frame([](Ui&) {});
    EXPECT_EQ(modal::available_rect(h.ctx()), c.available) << c.screen.x;
  }
  struct Width {
    float available;
    float desired;
    float width;
  } widths[] = {{500, 610, 500}, {500, 100, 180}, {150, 610, 150}, {150, 100, 150}, {500, NAN, 500}};
  // The dialog is at least 180 wide, but the available width wins when it is smaller: 100 in 500
  // becomes 180, and in 150 it becomes 150. A NaN width takes all there is.
  for (const auto& c : widths) {
    // The added 24 covers the two side margins of 12, which leaves exactly c.available for the
    // dialog.
    Screen h_screen({c.available + 24, 600});
  Harness& h = h_screen.h;
    Modal m = settings_modal();
    m.width = c.desired;
    ModalResponse r;
    h.frames(3, [&](Ui& root) { r = modal::show(root.ctx(), m, [](Ui& ui) { ui.label("Body"); }); });
    EXPECT_FLOAT_EQ(r.rect.width(), c.width) << c.available << " " << c.desired;
  }
  // The setter has its own rules, apart from those of show: it raises small widths to 200 and
  // turns NaN into 480. The cases above assign width directly and so bypass it.
  EXPECT_EQ(Modal{}.with_width(150).width, 200);
  EXPECT_EQ(Modal{}.with_width(610).width, 610);
  EXPECT_EQ(Modal{}.with_width(NAN).width, 480);
}

TEST(Modal, EntranceSlidesUpAndIsInstantWithReducedMotion) {
  Screen h_screen({1000, 600}, kDark);
  Harness& h = h_screen.h;
  const WidgetId id = WidgetId::from_string("m");
  ModalEnter at0, mid, at22;
  // The first call for an id starts its entrance, with the surface 12 points low and the scrim
  // still clear.
  h.frame([&](Ui& root) { at0 = modal::chrome_enter(root.ctx(), id, false); });
  EXPECT_FLOAT_EQ(at0.offset, 12);
  EXPECT_FLOAT_EQ(at0.scrim, 0);
  EXPECT_TRUE(h.last().repaint());
  // Running a frame itself adds 1/60 s, so that much is taken off to land on exactly 0.1 s after
  // the start.
  h.advance(0.1 - 1.0 / 60).frame([&](Ui& root) { mid = modal::chrome_enter(root.ctx(), id, false); });
  EXPECT_GT(mid.offset, 0);
  EXPECT_LT(mid.offset, 12);
  // The surface eases out as a cubic over 0.13 s: 0.1/0.13 is about 0.77, and 1 - 0.23^3 gives
  // about 0.99.
  EXPECT_FLOAT_EQ(mid.surface, 1 - std::pow(1 - 0.1f / 0.13f, 3.0f));
  // This lands at 0.22 s in total, where everything has arrived and no more repaints are
  // requested.
  h.advance(0.12 - 1.0 / 60).frame([&](Ui& root) { at22 = modal::chrome_enter(root.ctx(), id, false); });
  EXPECT_EQ(at22, (ModalEnter{1, 1, 1, 0}));
  EXPECT_FALSE(h.last().repaint());
  // Absent for a frame: it enters again.
  h.frame([](Ui&) {});
  h.frame([&](Ui& root) { at0 = modal::chrome_enter(root.ctx(), id, false); });
  EXPECT_FLOAT_EQ(at0.offset, 12);

  Screen reduced_screen({1000, 600}, kReduced);
  Harness& reduced = reduced_screen.h;
  reduced.frame([&](Ui& root) { at0 = modal::chrome_enter(root.ctx(), id, false); });
  EXPECT_EQ(at0, (ModalEnter{1, 1, 1, 0}));
  EXPECT_FALSE(reduced.last().repaint());
  // Here the motion theme is the normal one and the id is new, so it is the last argument that
  // skips the entrance.
  h.frame([&](Ui& root) { at0 = modal::chrome_enter(root.ctx(), WidgetId::from_string("n"), true); });
  EXPECT_EQ(at0, (ModalEnter{1, 1, 1, 0}));
}

TEST(Modal, EscapeDismissesOnlyTheTopMostDialogAndNotOverAPopup) {
  Screen h_screen({1000, 600});
  Harness& h = h_screen.h;
  Modal lower = settings_modal();
  Modal upper = settings_modal();
  upper.id = WidgetId::from_string("tv-tempo-modal");
  bool show_upper = true;
  ModalResponse lo, up;
  auto ui = [&](Ui& root) {
    lo = modal::show(root.ctx(), lower, [](Ui& b) { b.label("Lower"); });
    if (show_upper) up = modal::show(root.ctx(), upper, [](Ui& b) { b.label("Upper"); });
  };
  h.frames(3, ui);
  h.tap(Key::Escape).frame(ui);
  EXPECT_TRUE(up.dismissed);
  EXPECT_FALSE(lo.dismissed);
  show_upper = false;
  // The upper dialog is no longer shown, and these frames let the lower one become the topmost
  // before the next Escape.
  h.frames(2, ui);
  // The popup is merely marked open, since nothing here draws it. That is enough to keep Escape
  // from the dialog until it is closed again.
  popup::open(h.ctx(), WidgetId::from_string("some-popup"));
  h.tap(Key::Escape).frame(ui);
  EXPECT_FALSE(lo.dismissed);
  popup::close(h.ctx(), WidgetId::from_string("some-popup"));
  h.tap(Key::Escape).frame(ui);
  EXPECT_TRUE(lo.dismissed);
  lower.close_on_escape = false;
  h.tap(Key::Escape).frame(ui);
  EXPECT_FALSE(lo.dismissed);
}

TEST(Modal, ScrimClickDismissesOnlyAPressAndReleaseOutside) {
  Screen h_screen({1000, 600});
  Harness& h = h_screen.h;
  const Modal m = settings_modal();
  ModalResponse r;
  auto ui = [&](Ui& root) { r = modal::show(root.ctx(), m, [](Ui& b) { b.label("Body"); }); };
  const Vec2 outside{40, 40};
  h.click(outside).frame(ui);  // the click that opened it
  EXPECT_FALSE(r.dismissed);
  h.frames(2, ui);
  const Vec2 inside = r.rect.center();
  struct Case {
    Vec2 press;
    Vec2 release;
    bool dismissed;
  } cases[] = {{outside, {60, 500}, true}, {inside, outside, false}, {outside, inside, false}};
  for (const auto& c : cases) {
    h.press(c.press).frame(ui);
    // The press alone decides nothing; the dismissal comes with the release.
    EXPECT_FALSE(r.dismissed);
    h.move_to(c.release).frame(ui);
    h.release(c.release).frame(ui);
    EXPECT_EQ(r.dismissed, c.dismissed);
  }
  Modal sticky = m;
  sticky.dismiss_on_scrim_click = false;
  h.frames(2, [&](Ui& root) { r = modal::show(root.ctx(), sticky, [](Ui&) {}); });
  h.press(outside).frame([&](Ui& root) { r = modal::show(root.ctx(), sticky, [](Ui&) {}); });
  h.release(outside).frame([&](Ui& root) { r = modal::show(root.ctx(), sticky, [](Ui&) {}); });
  EXPECT_FALSE(r.dismissed);
}

TEST(Modal, AClickWithoutAKnownPointerPositionDoesNotDismiss) {
  Screen h_screen({1000, 600});
  Harness& h = h_screen.h;
  h.frame([](Ui&) {});
  Response area;
  // The response is built by hand to claim a primary click while the harness has no pointer. With
  // no position, the click cannot be shown to lie outside the dialog.
  area.ctx = &h.ctx();
  area.clicked_by[0] = true;
  // Starting from true makes sure the false checked below was returned by scrim_dismiss.
  bool dismissed = true;
  h.pointer_gone().frame([&](Ui& root) {
    dismissed = modal::scrim_dismiss(root.ctx(), WidgetId::from_string("m"), area, Rect{{100, 100}, {300, 300}});
  });
  EXPECT_FALSE(dismissed);
}

TEST(Modal, CloseButtonDismissesEvenWithOtherDismissalsOff) {
  Screen h_screen({1000, 600});
  Harness& h = h_screen.h;
  Modal m = settings_modal();
  m.close_on_escape = false;
  m.dismiss_on_scrim_click = false;
  m.close_label = "Close settings";
  ModalResponse r;
  auto ui = [&](Ui& root) { r = modal::show(root.ctx(), m, [](Ui& b) { b.label("Body"); }); };
  const auto& f = h.frames(3, ui);
  const auto* close = f.access_labelled("Close settings");
  ASSERT_NE(close, nullptr);
  h.click(close->rect.center()).frame(ui);
  EXPECT_TRUE(r.dismissed);
}

TEST(Modal, FooterHeightIsMeasuredAndKept) {
  struct Case {
    float frame_height;  // the footer band, margins included
    float stored;
  } cases[] = {{40, 54}, {80, 81}};
  for (const auto& c : cases) {
    Screen h_screen({1000, 600});
  Harness& h = h_screen.h;
    const Modal m = settings_modal();
    auto ui = [&](Ui& root) {
      modal::show(root.ctx(), m, [](Ui& b) { b.label("Body"); },
                  [&](Ui& f) { f.allocate_exact_size({10, c.frame_height - 24}, Sense::hover()); });
    };
    h.frames(3, ui);
    EXPECT_FLOAT_EQ(ui_state::modal_footer_height(h.ctx(), m.id, true), c.stored);
  }
}

TEST(Modal, TitleColumnAndBodyLimits) {
  // With these inputs 36 always comes off, and the icon and close button together take 98 more:
  // 480 - 36 - 98 = 346. A header 60 wide would go negative and is held at 32.
  EXPECT_FLOAT_EQ(modal_title_column_width(480, 8, true, true), 346);
  EXPECT_FLOAT_EQ(modal_title_column_width(480, 8, false, false), 444);
  EXPECT_FLOAT_EQ(modal_title_column_width(60, 8, true, true), 32);
  // The body gets what the screen leaves after header, footer and spacing. Without a footer 600 -
  // 50 is cut by another 39, and with one 600 - 50 - 54 is cut by 33. The result stops at 0.
  EXPECT_FLOAT_EQ(modal::body_max_height(600, 50, 0, false), 511);
  EXPECT_FLOAT_EQ(modal::body_max_height(600, 50, 54, true), 463);
  EXPECT_FLOAT_EQ(modal::body_max_height(100, 80, 54, true), 0);
}

TEST(Modal, ScrimShadowAndSurfaceFollowTheAppearance) {
  Recorder rec;
  Painter p(nullptr, &rec, nullptr, WidgetId{}, Rect::everything());
  const Rect screen{{0, 0}, {400, 300}};
  for (float a : {0.002f, 1.0f}) paint::scrim(p, screen, 0, true, a);
  paint::scrim(p, screen, 0, false, 1.0f);
  paint::scrim(p, Rect{{0, 0}, {2, 300}}, 0, true, 1.0f);
  const auto records = rec.take();
  const auto rects = shapes_of<RectShape>(records);
  // Four calls give two rects: the scrim at 0.002 opacity and the one on a strip 2 points wide
  // paint nothing.
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_EQ(rects[0]->fill, Color32::from_rgba_unmultiplied(8, 10, 14, 128));
  EXPECT_EQ(rects[1]->fill, Color32::from_rgba_unmultiplied(15, 20, 30, 52));

  EXPECT_TRUE(std::holds_alternative<EmptyShape>(modal::shadow(screen, 12, true, 0.01f)));
  const Shape s = modal::shadow(screen, 12, true, 1.0f);
  ASSERT_TRUE(std::holds_alternative<RectShape>(s));
  // The shadow is shifted 10 points down, as the rect it belongs to starts at 0.
  EXPECT_EQ(std::get<RectShape>(s).rect.top(), 10);
  EXPECT_EQ(std::get<RectShape>(s).fill.a, 96);
  const Theme dark = Theme::from_key(kDark, std::nullopt);
  EXPECT_FLOAT_EQ(modal::paint_surface(p, screen, 12, dark, 1.0f), 12);
  const auto surface = rec.take();
  EXPECT_EQ(shapes_of<LineShape>(surface).size(), 1u);
}
