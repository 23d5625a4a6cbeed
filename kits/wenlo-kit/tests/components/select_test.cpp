/*
 * Exercises a drop-down select and a search field through simulated clicks, keys and text. The
 * fixture keeps the caller's index and the last response, whose rectangle and id are needed to
 * click the button and to find its popup. Opening therefore takes several frames in a fixed order:
 * lay out, click, open, measure. The search field tests run on a bare harness and follow text,
 * focus and clearing from frame to frame.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "wenlo_kit/components/select.hpp"
#include "wenlo_kit/components/search_field.hpp"
#include "wenlo_kit/menu/menu_host.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"
#include "wenlo_kit/menu/popup.hpp"
#include "wenlo_kit_testing/harness.hpp"

using namespace wenlo_kit;
using wenlo_kit_testing::FrameRecord;
using wenlo_kit_testing::Harness;
using wenlo_kit_testing::HarnessOptions;

namespace {

constexpr ThemeKey kReduced = make_theme_key(KitAccent::Blue, ThemePreference::Dark, true, false);

// Only the middle option has a detail, so a query such as "centre" can match through the detail
// alone.
const std::array<SelectOption, 3> kPieces{{
    {.label = "Kick"},
    {.detail = "Snare drum, centre", .label = "Snare"},
    {.label = "Ride"},
}};

// Holds the options as a span, which owns nothing: an array given to it must outlive the fixture,
// so tests declare theirs first.
struct Fixture {
  explicit Fixture(Vec2 size = {1280, 800}) : h(HarnessOptions{.size = size}) { theme::apply_key(kReduced, h.ctx()); }
  Harness h;
  Select select{.id_source = "piece"};
  std::span<const SelectOption> options = kPieces;
  std::size_t index = 0;
  // Empty until the first frame. open() and open_popup() read its id or rectangle, so call frame()
  // before relying on them.
  Response r;
  float available = 500;
  bool enabled = true;

  const FrameRecord& frame() {
    return h.frame([&](Ui& root) {
      root.set_max_width(available);
      if (!enabled) root.disable();
      r = select.show(root, index, options);
    });
  }
  WidgetId popup() const { return WidgetId::from_string("piece"); }
  bool open() { return popup::is_open(h.ctx(), r.id.child("popup")); }
  // Opens the popup with a click and lets its area measure itself.
  void open_popup() {
    frame();
    // The rectangle comes from the frame above; without that frame the click would miss the
    // button.
    h.click(r.rect.center());
    frame();
    frame();
  }
};

std::vector<std::string> rows(const FrameRecord& f) {
  std::vector<std::string> out;
  // A record without a label gives an empty string, which keeps the row count right.
  for (const auto* a : f.access_with_role(WidgetRole::SelectableLabel)) out.push_back(a->info.label.value_or(""));
  return out;
}

}  // namespace

TEST(Select, ButtonAndPopupWidths) {
  EXPECT_EQ(Select{}.with_width(10).width, 72.0f);
  EXPECT_EQ(Select{.width = 90.0f}.with_width(NAN).width, 90.0f);
  // The button is 180 px wide where there is room and shrinks to the space available, but not
  // below 72: with 50 px it overflows.
  for (auto [available, width] : std::array<std::pair<float, float>, 3>{{{500, 180}, {100, 100}, {50, 72}}}) {
    Fixture f;
    f.available = available;
    f.frame();
    EXPECT_FLOAT_EQ(f.r.rect.width(), width) << available;
  }
  // The popup is 220 px wide, or the screen less 24: 200 gives 176. At 100 that would be 76, so
  // the minimum of 140 wins even though it is wider than the screen.
  for (auto [screen, width] : std::array<std::pair<float, float>, 3>{{{1280, 220}, {200, 176}, {100, 140}}}) {
    Fixture f({screen, 600});
    f.open_popup();
    ASSERT_TRUE(f.open());
    const auto area = popup::last_rect(f.h.ctx(), f.r.id.child("popup"));
    ASSERT_TRUE(area.has_value());
    EXPECT_FLOAT_EQ(area->width(), width) << screen;
  }
}

// Index 7 of three options becomes 2. Nobody picked anything, so the caller's index moves without
// a reported change.
TEST(Select, AnIndexPastTheEndIsClampedWithoutAChange) {
  Fixture f;
  f.index = 7;
  const auto& frame = f.frame();
  EXPECT_EQ(f.index, 2u);
  EXPECT_FALSE(f.r.changed());
  EXPECT_EQ(frame.access_of(f.r.id)->info.label, "Ride");
  f.options = {};
  f.index = 4;
  f.frame();
  EXPECT_EQ(f.index, 4u);  // nothing to clamp into
  EXPECT_FALSE(f.r.changed());
}

TEST(Select, ArrowKeysWrapAndSkipDisabledOptions) {
  const std::array<SelectOption, 4> options{{{.label = "A"}, {.label = "B", .enabled = false}, {.label = "C"}, {.label = "D", .enabled = false}}};
  Fixture f;
  f.options = options;
  f.index = 2;
  f.open_popup();
  struct Step {
    Key key;
    std::size_t index;
  } steps[] = {{Key::ArrowDown, 0}, {Key::ArrowDown, 2}, {Key::ArrowUp, 0}, {Key::ArrowUp, 2}};
  for (const auto& s : steps) {
    f.h.tap(s.key);
    f.frame();
    EXPECT_EQ(f.index, s.index);
    EXPECT_TRUE(f.r.changed());
    EXPECT_TRUE(f.open());
  }
  f.frame();
  EXPECT_FALSE(f.r.changed());
}

TEST(Select, PickingClosesAndOnlyAnotherOptionIsAChange) {
  Fixture f;
  f.open_popup();
  const auto& shown = f.frame();
  EXPECT_EQ(rows(shown), (std::vector<std::string>{"Kick", "Snare", "Ride"}));
  const auto* ride = shown.access_labelled("Ride");
  ASSERT_NE(ride, nullptr);
  f.h.click(ride->rect.center());
  f.frame();
  EXPECT_EQ(f.index, 2u);
  EXPECT_TRUE(f.r.changed());
  EXPECT_FALSE(f.open());

  // Second round, now with "Ride" already chosen: picking it again closes the popup but is no
  // change.
  f.open_popup();
  const auto* again = f.frame().access_labelled("Ride");
  ASSERT_NE(again, nullptr);
  f.h.click(again->rect.center());
  f.frame();
  EXPECT_EQ(f.index, 2u);
  EXPECT_FALSE(f.r.changed());
  EXPECT_FALSE(f.open());
}

TEST(Select, SearchFiltersOnTrimmedLowerCaseQuery) {
  // The matcher gets a query that is already trimmed and in lower case, and itself ignores the
  // case of the option's text: "sn" finds "Snare". An empty query matches.
  EXPECT_TRUE(select::option_matches("", kPieces[0]));
  EXPECT_TRUE(select::option_matches("sn", kPieces[1]));
  EXPECT_TRUE(select::option_matches("centre", kPieces[1]));
  EXPECT_TRUE(select::option_matches("ic", kPieces[0]));  // inside the label too
  EXPECT_FALSE(select::option_matches("sn", kPieces[2]));

  std::string query = "stale";
  Fixture f;
  // The select keeps a pointer to the caller's string, so the string is declared before the
  // fixture and outlives it.
  f.select.search = &query;
  f.open_popup();
  EXPECT_EQ(query, "");  // opening clears the query
  // Writes the string directly instead of typing. The filter works on "sn", with the spaces and
  // the capital removed.
  query = " Sn ";
  EXPECT_EQ(rows(f.frame()), (std::vector<std::string>{"Snare"}));
  query = "zz";
  const auto& none = f.frame();
  EXPECT_TRUE(rows(none).empty());
  EXPECT_NE(none.access_labelled("No matching options"), nullptr);
  // With no row left there is nothing to move to, so the arrow key must leave the index alone,
  // even though the unfiltered list has other options.
  f.h.tap(Key::ArrowDown);
  f.frame();
  EXPECT_EQ(f.index, 0u);
  EXPECT_FALSE(f.r.changed());
}

TEST(Select, OneOpenPopupAtATimeMenusIncluded) {
  Fixture f;
  f.open_popup();
  ASSERT_TRUE(f.open());
  EXPECT_TRUE(popup::any_open(f.h.ctx()));
  // The menu is opened from outside the select, which notices on its next frame and closes.
  // any_open() stays true because it counts menus as well.
  menu::host(f.h.ctx()).open(WidgetId::from_string("file-menu"));
  f.frame();
  EXPECT_FALSE(f.open());
  EXPECT_TRUE(popup::any_open(f.h.ctx()));
}

TEST(Select, ADisabledUiClosesThePopupAndDimsTheButton) {
  Fixture f;
  f.open_popup();
  ASSERT_TRUE(f.open());
  // The ui is disabled while the popup is open; the same frame must close it, or a list would stay
  // up over a button that no longer reacts.
  f.enabled = false;
  const auto& frame = f.frame();
  EXPECT_FALSE(f.open());
  const auto texts = frame.shapes<TextShape>();
  ASSERT_FALSE(texts.empty());
  const Theme t = theme::of_ctx(f.h.ctx());
  EXPECT_EQ(texts[0]->color, t.text.gamma_multiply(0.45f));
}

TEST(SearchField, WidthRule) {
  Harness h;
  h.frame([](Ui& root) {
    struct Case {
      float available;
      float desired;
      float width;
    } cases[] = {{500, 280, 280}, {100, 280, 100}, {10, 280, 24}, {500, NAN, 500}};
    for (const auto& c : cases) {
      // A scope for each case keeps its maximum width from narrowing the cases that follow.
      root.scope([&](Ui& s) {
        s.set_max_width(c.available);
        EXPECT_FLOAT_EQ(search_field::field_width(s, c.desired, 72), c.width) << c.available;
      });
    }
  });
}

TEST(SearchField, TypingEscapeAndTheClearButton) {
  Harness h;
  theme::apply_key(kReduced, h.ctx());
  std::string text;
  SearchFieldOutput out;
  // The field is rebuilt each frame from the same id_source, which keeps its focus, while the text
  // itself lives in the test's string.
  auto ui = [&](Ui& root) {
    out = search_field_ui(SearchField{.id_source = "find", .text = text, .placeholder = "Search", .clear_label = "Clear search"}, root);
  };
  h.frame(ui);
  h.click(out.response.rect.center()).frame(ui);
  h.text("Sn").frame(ui);
  h.frame(ui);
  EXPECT_EQ(text, "Sn");
  EXPECT_EQ(h.last().focused, out.response.id);

  // Escape works in two stages: with text it clears and keeps the focus, and on an empty field it
  // gives the focus up.
  h.tap(Key::Escape).frame(ui);
  EXPECT_EQ(text, "");
  EXPECT_TRUE(out.cleared);
  EXPECT_TRUE(out.response.changed());
  EXPECT_EQ(h.last().focused, out.response.id);
  h.tap(Key::Escape).frame(ui);
  h.frame(ui);
  EXPECT_NE(h.last().focused, out.response.id);

  text = "ride";
  const auto& f = h.frame(ui);
  const auto* clear = f.access_labelled("Clear search");
  ASSERT_NE(clear, nullptr);
  h.click(clear->rect.center()).frame(ui);
  EXPECT_EQ(text, "");
  EXPECT_TRUE(out.cleared);
  // Clicking the clear button would leave focus off the field, so the field takes it back and
  // typing can go on.
  h.frame(ui);
  EXPECT_EQ(h.last().focused, out.response.id);
}

TEST(SearchField, EscapeIsLeftToAComposingInputMethod) {
  Harness h;
  theme::apply_key(kReduced, h.ctx());
  std::string text = "ka";
  SearchFieldOutput out;
  auto ui = [&](Ui& root) {
    out = search_field_ui(SearchField{.id_source = "find", .text = text, .placeholder = "Search", .clear_label = "Clear"}, root);
  };
  h.frame(ui);
  h.click(out.response.rect.center()).frame(ui);
  // Preedit text is still being composed and is not yet in the string. Escape now belongs to the
  // input method, so "ka" has to survive it.
  h.event(Event::ime_preedit("か")).frame(ui);
  h.tap(Key::Escape).frame(ui);
  EXPECT_EQ(text, "ka");
  EXPECT_FALSE(out.cleared);
  // An empty commit ends the composition without adding text, after which Escape clears again.
  h.event(Event::ime_commit("")).frame(ui);
  h.tap(Key::Escape).frame(ui);
  EXPECT_TRUE(out.cleared);
}

TEST(SearchField, NarrowFieldsDropTheClearButtonAndMagnifier) {
  // The widths straddle two limits. The clear button needs 52 px and the magnifier 64, so 50 shows
  // neither, 60 only the button and 200 both. Without the magnifier the text starts at 4 px
  // instead of 28.
  for (float width : {50.0f, 60.0f, 200.0f}) {
    Harness h;
    theme::apply_key(kReduced, h.ctx());
    std::string text = "x";
    SearchFieldOutput out;
    Rect field;
    const auto& f = h.frame([&](Ui& root) {
      root.set_max_width(width);  // the field never grows past its layout
      out = search_field_ui(SearchField{.id_source = "find", .text = text, .clear_label = "Clear"}, root);
      field = root.min_rect();
    });
    EXPECT_FLOAT_EQ(field.width(), width);
    EXPECT_EQ(f.access_labelled("Clear") != nullptr, width >= 52) << width;
    EXPECT_FLOAT_EQ(out.response.rect.left() - field.left(), width >= 64 ? 28 : 4) << width;
  }
}

TEST(Select, APopupAtTheRightEdgeOpensLeftwardsInsideTheWindow) {
  Fixture f;
  // Replaces the fixture's own frame, because the button has to sit at the right edge, where a
  // right-to-left row puts it.
  const auto frame = [&] {
    f.h.frame([&](Ui& root) {
      root.with_layout(Layout::right_to_left(Align::Min), [&](Ui& row) { f.r = f.select.show(row, f.index, f.options); });
    });
  };
  frame();
  // Makes sure the case is a real one: with its left edge past 1060, a 220 px popup opening
  // rightwards from the button would leave the window.
  ASSERT_GT(f.r.rect.left(), 1280.0f - 220.0f);
  f.h.click(f.r.rect.center());
  frame();
  // The popup opens in the first of these frames and has a measured rectangle after the second.
  frame();
  ASSERT_TRUE(f.open());
  const auto area = popup::last_rect(f.h.ctx(), f.r.id.child("popup"));
  ASSERT_TRUE(area.has_value());
  EXPECT_LE(area->right(), 1280.0f + 0.5f);
  EXPECT_GE(area->left(), 0.0f);
}
