// The window with the workspace page in it: the keys an open menu or popup needs stay with it,
// and the drop overlay follows the files dragged over the window.
#include <gtest/gtest.h>

#include "shell_fixture.hpp"
#include "tolvane_views/views_state.hpp"
#include "tolvane_views/workspace/page.hpp"
#include "wenlo_kit/menu/menu_host.hpp"
#include "wenlo_kit/menu/popup.hpp"

namespace {

using namespace shell_test;

// A shell with the real workspace page, three hits and the first two selected. Key tests tell from
// the selection, the recorded actions and the focused label whether a key reached the shortcuts,
// the menu or a field.
struct WorkspaceFixture : ShellFixture {
  WorkspaceFixture() {
    // Has to be set before the first frame, or that frame would be painted without the page.
    hooks.page = tolvane_views::page::page_content;
    give_score({0, 500, 1000});
    app->ui_state().selection = {"h0", "h1"};
    frame();
    frame();
  }
  // Clicks the widget with this label as last painted, then runs three frames, so actions recorded
  // by the click itself may already be gone on return. A missing label fails the test but only
  // leaves this function; the caller goes on.
  void click(std::string_view label) {
    const auto* r = h.last().access_labelled(label);
    ASSERT_NE(r, nullptr) << label;
    // The pause keeps clicks on neighbouring or equal spots from pairing up as a double click.
    h.advance(1.0).click(r->rect.center());
    frame();
    frame();
    frame();
  }
  // An empty result means no focus, a focused widget without a label, or one that has no access
  // record; the three are not told apart.
  std::string focused_label() const {
    const auto& f = h.last();
    for (const auto& r : f.access) {
      if (f.focused && r.id == *f.focused) return r.info.label.value_or("");
    }
    return "";
  }
  // Searches the latest frame's actions, so ask right after the frame that handles the key. The
  // name hides the fixture's own list, which is reached as ShellFixture::recorded.
  bool recorded(std::string_view name) const {
    for (const auto& n : recorded_names()) {
      if (n == name) return true;
    }
    return false;
  }
  // Compares the whole text, so a cut or longer one does not count.
  bool shows_text(std::string_view text) const {
    for (auto* t : h.last().shapes<wenlo_kit::TextShape>()) {
      if (t->layout->text == text) return true;
    }
    return false;
  }
};

TEST(WorkspaceKeys, AnOpenEditMenuKeepsArrowsAndEscape) {
  WorkspaceFixture s;
  s.click("Edit");
  std::vector<std::string> rows;
  for (int i = 0; i < 2; ++i) {
    s.h.tap(Key::ArrowDown);
    s.frame();
    // Checked between the two frames because the next one replaces the recorded actions.
    EXPECT_FALSE(s.recorded("ShiftHitsAcrossPieces"));
    s.frame();
    rows.push_back(s.focused_label());
  }
  EXPECT_NE(rows[0], "");
  EXPECT_NE(rows[0], rows[1]);  // the row moved, not the hits
  // The document is read as well, to show that the first hit kept its piece.
  EXPECT_EQ(s.app->document().project().score->events[0].piece, score_core::DrumKitPiece::Snare);

  s.h.tap(Key::Escape);
  s.frame();
  s.frame();
  EXPECT_FALSE(wenlo_kit::menu::host(s.h.ctx()).any_open());
  // Escape was used up by the menu; had it gone on to the page, the selection could have been
  // cleared.
  EXPECT_EQ(s.app->ui_state().selection, (std::set<std::string>{"h0", "h1"}));
}

TEST(WorkspaceKeys, AfterEscapeClosesAClickedMenuTheArrowsMoveTheHitsAgain) {
  WorkspaceFixture s;
  s.click("File");
  ASSERT_TRUE(wenlo_kit::menu::host(s.h.ctx()).any_open());
  s.h.tap(Key::Escape);
  s.frame();
  s.frame();
  EXPECT_FALSE(wenlo_kit::menu::host(s.h.ctx()).any_open());
  // With no widget focused, nothing is left to claim the arrow key pressed next.
  EXPECT_EQ(s.focused_label(), "");
  s.h.tap(Key::ArrowUp);
  s.frame();
  EXPECT_TRUE(s.recorded("ShiftHitsAcrossPieces"));
  s.frame();
  // The arrow must not bring the closed menu back.
  EXPECT_FALSE(wenlo_kit::menu::host(s.h.ctx()).any_open());
}

TEST(WorkspaceKeys, AClickedButtonLeavesSpaceAndTheArrowsToTheShortcuts) {
  WorkspaceFixture s;
  s.click("Loop");
  // The case depends on the button keeping focus after the click; otherwise Space would have
  // nothing to press again.
  ASSERT_EQ(s.focused_label(), "Loop");
  s.h.tap(Key::Space);
  s.frame();
  EXPECT_TRUE(s.recorded("TogglePlayback"));
  EXPECT_FALSE(s.recorded("ToggleLoop")) << "Space pressed the clicked button again";
  s.frame();
  s.h.tap(Key::ArrowUp);
  s.frame();
  EXPECT_TRUE(s.recorded("ShiftHitsAcrossPieces"));
  s.frame();
  EXPECT_EQ(s.focused_label(), "Loop") << "the arrow walked the focus too";
}

TEST(WorkspaceKeys, TheAnalysisPopoverKeepsEscape) {
  WorkspaceFixture s;
  s.click("AI Sensitivity & Quantize Strength");
  ASSERT_NE(s.h.last().access_labelled("Onset Sensitivity"), nullptr);
  EXPECT_TRUE(wenlo_kit::popup::any_open(s.h.ctx()));
  // A press on the popup's own margin keeps it open and leaves no widget focused.
  s.h.advance(1.0).click(s.h.last().access_labelled("Onset Sensitivity")->rect.left_top() - Vec2{0.0f, 4.0f});
  s.frame();
  s.frame();
  ASSERT_TRUE(wenlo_kit::popup::any_open(s.h.ctx()));
  // Rules out a focused widget as the reason the arrow is held back: the open popup alone has to
  // do it.
  EXPECT_FALSE(s.h.last().focused.has_value());
  s.h.tap(Key::ArrowUp);
  s.frame();
  EXPECT_FALSE(s.recorded("ShiftHitsAcrossPieces"));
  s.h.tap(Key::Escape);
  s.frame();
  s.frame();
  EXPECT_FALSE(wenlo_kit::popup::any_open(s.h.ctx()));
  EXPECT_EQ(s.app->ui_state().selection, (std::set<std::string>{"h0", "h1"}));
}

// A focused number field keeps its editing keys: Backspace and Ctrl+A edit the text, not the
// hits, and typed digits with Enter set the velocity.
TEST(WorkspaceKeys, TheInspectorsVelocityIsTypedAndKeepsItsEditingKeys) {
  WorkspaceFixture s;
  s.click("Velocity");
  ASSERT_EQ(s.focused_label(), "Velocity");
  // Collected after each key, since recorded actions last for one frame only.
  std::vector<std::string> seen;
  // With no field focused, Delete records DeleteHits and Space records TogglePlayback, as checks
  // in this group show. Here neither they nor the other keys may record anything.
  for (auto [key, mods] : {std::pair{Key::Backspace, Modifiers{}}, std::pair{Key::A, ctrl()}, std::pair{Key::Delete, Modifiers{}},
                           std::pair{Key::ArrowLeft, Modifiers{}}, std::pair{Key::Space, Modifiers{}}}) {
    s.h.tap(key, mods);
    s.frame();
    for (const auto& n : s.recorded_names()) seen.push_back(n);
  }
  EXPECT_EQ(seen, std::vector<std::string>{});
  EXPECT_EQ(s.app->ui_state().selection, (std::set<std::string>{"h0", "h1"}));
  // Ctrl+A selected the text again; typing replaces it.
  s.h.text("90");
  s.frame();
  s.h.tap(Key::Enter);
  ActionList after_enter;
  // Enter's effect may arrive a frame or more later, so three frames are gathered and must hold
  // one action between them.
  for (int i = 0; i < 3; ++i) {
    s.frame();
    for (const auto& a : s.ShellFixture::recorded) after_enter.push_back(a);
  }
  ASSERT_EQ(after_enter.size(), 1u) << "nothing but the velocity";
  const auto* set = std::get_if<ui_action::SetHitVelocity>(&after_enter.front());
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->velocity, 90);
  // One action carries both selected hits, rather than one action for each.
  EXPECT_EQ(set->ids, (HitIds{"h0", "h1"}));
  // The action has been recorded by now; the document is read a frame later.
  s.frame();
  EXPECT_EQ(s.app->document().project().score->events[0].velocity, 90);
  // Editing ended: the shortcuts have their keys again.
  s.h.tap(Key::Delete);
  s.frame();
  EXPECT_TRUE(s.recorded("DeleteHits"));
}

// The score's context menu is an open popup: the keys are its own, Escape closes it.
TEST(WorkspaceKeys, TheScoresContextMenuTakesTheKeysAndEscapeClosesIt) {
  WorkspaceFixture s;
  // Opens the menu by writing the view state directly, with no right click, so the test does not
  // depend on where the hit is drawn. The assertion inside returns from the lambda only, not from
  // the test.
  const auto open_menu = [&] {
    tolvane_views::ScoreContextMenu menu;
    menu.note_id = "h0";
    menu.screen = {300.0f, 400.0f};
    tolvane_views::views_state(s.app->ui_state()).score_context_menu = menu;
    s.frame();
    s.frame();
    ASSERT_NE(s.h.last().access_labelled("Duplicate"), nullptr);
  };
  const auto menu_open = [&] { return tolvane_views::views_state(s.app->ui_state()).score_context_menu.has_value(); };
  open_menu();
  for (Key k : {Key::Delete, Key::Backspace, Key::ArrowLeft}) {
    s.h.tap(k);
    s.frame();
    EXPECT_EQ(s.recorded_names(), std::vector<std::string>{}) << static_cast<int>(k);
  }
  // Down walks the rows from the first; Enter chooses the focused one.
  for (const char* row : {"Articulation  \u203A", "Kit Piece  \u203A", "Duplicate"}) {
    // No row has focus when the menu opens, so the first Down lands on the first row and the third
    // on "Duplicate".
    s.h.tap(Key::ArrowDown);
    s.frame();
    s.frame();
    EXPECT_EQ(s.focused_label(), row);
  }
  s.h.tap(Key::Enter);
  s.frame();
  EXPECT_TRUE(s.recorded("DuplicateHits"));
  s.frame();
  EXPECT_FALSE(menu_open());

  // Right opens a row's submenu with its first row focused.
  open_menu();
  // Down focuses the "Articulation" row, whose submenu the next key opens; "Normal" is its first
  // entry.
  s.h.tap(Key::ArrowDown);
  s.frame();
  s.h.tap(Key::ArrowRight);
  s.frame();
  s.frame();
  s.frame();
  EXPECT_EQ(s.focused_label(), "Normal");
  s.h.tap(Key::Enter);
  s.frame();
  EXPECT_TRUE(s.recorded("SetHitArticulation"));

  open_menu();
  // A copy, taken with the menu open, to compare with after Escape.
  const auto selection = s.app->ui_state().selection;
  s.h.tap(Key::Escape);
  s.frame();
  s.frame();
  EXPECT_FALSE(menu_open());
  EXPECT_EQ(s.app->ui_state().selection, selection) << "Escape closed only the menu";
}

TEST(WorkspaceDrop, TheOverlayShowsWhileFilesAreDraggedOver) {
  // Locale 2 shows the same text as 1, and locale 6 the same English text as 0.
  for (auto [language, text] : {std::pair<std::uint8_t, const char*>{0, "Drop audio file or .tolv project"},
                                {1, "拖入音频文件或 .tolv 工程"},
                                {2, "拖入音频文件或 .tolv 工程"},
                                {6, "Drop audio file or .tolv project"}}) {
    // A new window for each language, so no hover or locale is carried over from the one before.
    WorkspaceFixture s;
    s.app->settings().set_locale(language);
    s.frame();
    EXPECT_FALSE(s.shows_text(text));
    s.h.hover_files({"/music/take.wav"});
    s.frame();
    EXPECT_TRUE(s.shows_text(text)) << int(language);
    // An empty list stands for the files leaving the window.
    s.h.hover_files({});
    s.frame();
    EXPECT_FALSE(s.shows_text(text)) << int(language);
  }
}

}  // namespace
