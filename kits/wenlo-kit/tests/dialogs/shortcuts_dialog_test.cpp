/*
 * Checks the shortcuts dialog in two layers: the filter that picks rows for a query and category,
 * and the shown dialog with its search field, key caps and empty state. Query and category are
 * kept in the context under the dialog's id, so the tests can plant or read them between frames
 * without typing. Escape goes to a running input composition first, then to a focused field with
 * text, then to the dialog.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "wenlo_kit/dialogs/shortcuts/shortcuts_dialog.hpp"
#include "wenlo_kit/memory/dialog_state.hpp"
#include "wenlo_kit/memory/ui_state.hpp"
#include "wenlo_kit_testing/harness.hpp"

using namespace wenlo_kit;
using wenlo_kit_testing::Harness;

namespace {

const std::array<ShortcutRow, 3> kTransport{{{"Space", "Play or pause"}, {"Cmd+L", "Loop the selection"},
                                             {"Ctrl++ / Ctrl+-", "Zoom in or out"}}};
const std::array<ShortcutRow, 2> kEditing{{{"Cmd+Z", "Undo"}, {"Del / Esc / Cmd+Z", "Delete the selected hits"}}};
// Built from the two arrays above, so it must stay below them.
const std::array<ShortcutSection, 2> kSections{{{"Transport", kTransport, 104}, {"Editing", kEditing, 30}}};

// Flattens the groups in order, so a test compares order as well as content.
std::vector<std::string> descriptions(const FilteredShortcuts& f) {
  std::vector<std::string> out;
  for (const FilteredGroup& g : f) {
    for (const auto& row : g.rows) out.emplace_back(row.second);
  }
  return out;
}

}  // namespace

TEST(ShortcutsDialog, FilterMatchesDescriptionsKeysAndTheirPlatformWords) {
  using V = std::vector<std::string>;
  struct Case {
    std::string_view query;
    std::optional<std::size_t> category;
    V rows;
  };
  // Case and outer spaces are ignored, and a matching section title brings in all of its rows.
  // "ctrl" also finds rows written with Cmd, since Cmd+L is shown as Ctrl+L here, while "cmd"
  // finds just the three rows written that way.
  const Case cases[] = {
      {"", std::nullopt, V{"Play or pause", "Loop the selection", "Zoom in or out", "Undo", "Delete the selected hits"}},
      {"   ", std::nullopt, V{"Play or pause", "Loop the selection", "Zoom in or out", "Undo", "Delete the selected hits"}},
      {"CTRL", std::nullopt, V{"Loop the selection", "Zoom in or out", "Undo", "Delete the selected hits"}},
      {"cmd", std::nullopt, V{"Loop the selection", "Undo", "Delete the selected hits"}},
      {" loop ", std::nullopt, V{"Loop the selection"}},
      {"edit", std::nullopt, V{"Undo", "Delete the selected hits"}},  // the section's title
      {"ctrl", 0, V{"Loop the selection", "Zoom in or out"}},
      {"", 1, V{"Undo", "Delete the selected hits"}},
      {"metronome", std::nullopt, V{}},
  };
  for (const Case& c : cases) EXPECT_EQ(descriptions(shortcuts::filter(kSections, c.query, c.category)), c.rows) << c.query;
  const FilteredShortcuts f = shortcuts::filter(kSections, "undo", std::nullopt);
  ASSERT_EQ(f.size(), 1u);
  // Transport has no match and is dropped, yet section still gives the index in kSections, not the
  // place in the result.
  EXPECT_EQ(f[0].section, 1u);
  EXPECT_EQ(f[0].rows[0].first, "Ctrl+Z");
}

TEST(ShortcutsDialog, KeyCapsAndEmptyStateAndClosing) {
  Harness h;
  ShortcutsDialog d;
  d.id = WidgetId::from_string("tv-shortcuts-modal");
  d.sections = kSections;
  d.width = 620;
  int closes = 0;
  const auto ui = [&](Ui& root) { closes += d.show(root.ctx()) ? 1 : 0; };
  h.frames(30, ui);
  // "Ctrl++" is the caps Ctrl and +; Cmd is shown as Ctrl.
  std::vector<std::string> caps;
  for (const auto& a : h.last().access) {
    if (a.info.label && (*a.info.label == "Ctrl" || *a.info.label == "+" || *a.info.label == "Cmd")) caps.push_back(*a.info.label);
  }
  EXPECT_EQ(std::count(caps.begin(), caps.end(), "Cmd"), 0);
  // The rows spell Ctrl or Cmd five times between them, and both come out as Ctrl caps.
  EXPECT_GE(std::count(caps.begin(), caps.end(), "Ctrl"), 4);
  EXPECT_GE(std::count(caps.begin(), caps.end(), "+"), 1);

  // Category 1 is set along with the text, so Clear has both to reset; the message shows the text
  // trimmed.
  shortcuts::search_set(h.ctx(), d.id, "  metronome ", 1);
  h.frames(2, ui);
  ASSERT_NE(h.last().access_labelled("No shortcuts match “metronome”."), nullptr);
  // The empty state's button (the field's own clear button comes first).
  Vec2 clear;
  for (const auto& a : h.last().access) {
    // There is no break, so the last match wins.
    if (a.info.label == "Clear") clear = a.rect.center();
  }
  h.click(clear).frame(ui);
  EXPECT_EQ(shortcuts::query_get(h.ctx(), d.id), "");
  EXPECT_FALSE(shortcuts::category_get(h.ctx(), d.id, 2));
  h.frame(ui);
  EXPECT_NE(h.last().access_labelled("Play or pause"), nullptr);

  shortcuts::search_set(h.ctx(), d.id, "undo", 0);
  h.frame(ui);
  // The field has not been clicked in this test, so Escape closes at once, even with a query set.
  h.tap(Key::Escape).frame(ui);
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(shortcuts::query_get(h.ctx(), d.id), "");  // the next opening starts unfiltered
}

TEST(ShortcutsDialog, TypingFiltersAndEscapeIsTheFieldsFirst) {
  Harness h;
  ShortcutsDialog d;
  d.id = WidgetId::from_string("tv-shortcuts-modal");
  d.sections = kSections;
  int closes = 0;
  const auto ui = [&](Ui& root) { closes += d.show(root.ctx()) ? 1 : 0; };
  h.frames(30, ui);
  const auto* field = h.last().access_labelled("Filter shortcuts or keys…");
  ASSERT_NE(field, nullptr);
  const Vec2 at = field->rect.center();
  // The id path of the text field inside the dialog, needed for the focus check and for the
  // composition flag stored below it.
  const WidgetId input = d.id.child("dk-sc-search").child("input");
  h.click(at).frame(ui);
  h.frame(ui);
  h.text("ctrl").frame(ui);
  h.frame(ui);
  EXPECT_EQ(shortcuts::query_get(h.ctx(), d.id), "ctrl");
  EXPECT_EQ(h.last().access_labelled("Play or pause"), nullptr);
  EXPECT_NE(h.last().access_labelled("Loop the selection"), nullptr);  // written with Cmd

  // Escape clears the field, which keeps the focus; the dialog stays.
  h.tap(Key::Escape).frame(ui);
  h.frame(ui);
  EXPECT_EQ(shortcuts::query_get(h.ctx(), d.id), "");
  EXPECT_EQ(h.last().focused, input);
  EXPECT_EQ(closes, 0);

  // While an input method composes, Escape is its own: nothing clears, nothing closes.
  h.text("loop").frame(ui);
  // The composed text and the Escape arrive in one frame. The query stays "loop", as text still
  // being composed is not part of it.
  h.event(Event::ime_preedit("か")).tap(Key::Escape).frame(ui);
  h.frame(ui);
  EXPECT_EQ(shortcuts::query_get(h.ctx(), d.id), "loop");
  EXPECT_TRUE(ui_state::get_bool(h.ctx(), input.child("ime-composition")));
  EXPECT_EQ(closes, 0);
  // Tab ends the composition.
  h.tap(Key::Tab).frame(ui);
  EXPECT_FALSE(ui_state::get_bool(h.ctx(), input.child("ime-composition")));
}
