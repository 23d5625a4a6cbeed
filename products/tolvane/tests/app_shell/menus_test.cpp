/*
 * Opens the window's menus by clicking and checks their rows: which are enabled for a given
 * document state, what a click does, how the arrows move, and how labels, icons and check marks
 * are chosen. Rows are found by their accessibility label in the frame last drawn, so a test must
 * open the menu and let it settle before it looks. A row click ends in a recorded action, a direct
 * write to the UI state, or a change to the updater's record.
 */
#include "tolvane_app_shell/menus.hpp"

#include <gtest/gtest.h>

#include "shell_fixture.hpp"
#include "tolvane_app_shell/update_product.hpp"
#include "update_kit/update_dialog.hpp"

namespace {

using namespace shell_test;
using wenlo_kit::WidgetRole;

// Opens a bar menu by clicking its title; returns the frame that shows its rows.
const wenlo_kit_testing::FrameRecord& open_menu(ShellFixture& s, const char* title) {
  // The title must have been drawn before it can be found and clicked. The frames after the click
  // let the menu open and its rows get their places. The callers here read the returned record
  // before they draw another frame.
  s.frame();
  const auto& f = s.frame();
  const auto* t = f.access_labelled(title);
  EXPECT_NE(t, nullptr) << title;
  s.h.click(t->rect.center());
  s.frame();
  s.frame();
  return s.frame();
}

bool enabled(const wenlo_kit_testing::FrameRecord& f, const std::string& label) {
  const auto* r = f.access_labelled(label);
  // A missing row also returns false, so this check is what keeps a misspelt label from passing as
  // a disabled row in EXPECT_FALSE.
  EXPECT_NE(r, nullptr) << label;
  return r != nullptr && r->info.enabled;
}

TEST(Menus, RowStatesWithoutADocument) {
  ShellFixture s;
  const auto& file = open_menu(s, "File");
  for (const char* row : {"New Blank Drum Score", "Load Pocket Study Demo", "Open Song Audio (AI Separate + Transcribe)...",
                          "Open Project (.tolv)...", "Recent Files", "Quit"}) {
    EXPECT_TRUE(enabled(file, row)) << row;
  }
  for (const char* row : {"Save Project", "Save Project As...", "Export Drum Sheet (PDF)...", "Export General MIDI (Ch. 10)..."}) {
    EXPECT_FALSE(enabled(file, row)) << row;
  }
  // Each menu gets its own window, so that no other menu is open when its title is clicked.
  ShellFixture e;
  const auto& edit = open_menu(e, "Edit");
  for (const char* row : {"Undo", "Redo", "Copy Selected Hits", "Paste at Playhead", "Duplicate Selected Hits",
                          "Delete Selected Hits", "Select All Hits", "Quantize Groove", "Tempo & Time Signature..."}) {
    EXPECT_FALSE(enabled(edit, row)) << row;
  }
  ShellFixture p;
  const auto& playback = open_menu(p, "Playback");
  EXPECT_FALSE(enabled(playback, "Play / Pause"));
  EXPECT_FALSE(enabled(playback, "Stop"));
  EXPECT_FALSE(enabled(playback, "Jump to Start / Loop A"));
  // The metronome and the practice loop can be switched without a document, unlike the transport
  // rows above.
  EXPECT_TRUE(enabled(playback, "Metronome Click"));
  EXPECT_TRUE(enabled(playback, "A/B Practice Loop"));
}

TEST(Menus, RowStatesWithAScoreAndNoSelection) {
  ShellFixture s;
  s.give_score({0, 500});
  const auto& edit = open_menu(s, "Edit");
  // Copy and Delete need a selection and Paste needs copied hits, none of which exist here. The
  // three rows below need only a score.
  EXPECT_FALSE(enabled(edit, "Copy Selected Hits"));
  EXPECT_FALSE(enabled(edit, "Delete Selected Hits"));
  EXPECT_FALSE(enabled(edit, "Paste at Playhead"));
  EXPECT_TRUE(enabled(edit, "Select All Hits"));
  EXPECT_TRUE(enabled(edit, "Quantize Groove"));
  EXPECT_TRUE(enabled(edit, "Tempo & Time Signature..."));
}

TEST(Menus, ARowClickRecordsItsActionAndClosesTheMenu) {
  ShellFixture s;
  const auto& file = open_menu(s, "File");
  s.h.click(file.access_labelled("Load Pocket Study Demo")->rect.center());
  s.frame();
  EXPECT_EQ(s.recorded_names(), std::vector<std::string>{"OpenDemo"});
  s.frame();
  const auto& after = s.frame();
  EXPECT_EQ(after.access_labelled("New Blank Drum Score"), nullptr) << "the menu closed";
  // The title carries the demo's name after a middle dot (the bytes C2 B7), which shows that the
  // action was carried out and not just recorded.
  EXPECT_EQ(s.window->titles.back(), "Tolvane \xC2\xB7 Pocket Study");
}

TEST(Menus, ArrowsSkipDisabledRowsAndWrap) {
  ShellFixture s;
  open_menu(s, "File");
  std::vector<std::string> focused;
  // Six rows are enabled without a score, so eight taps run through all of them and then come back
  // to the first two. The save and export rows are disabled and must not appear in the list.
  for (int i = 0; i < 8; ++i) {
    s.h.tap(Key::ArrowDown);
    s.frame();
    const auto& f = s.frame();
    std::string label;
    // The frame gives only the id of the focused widget; its label comes from the access record
    // with the same id. It stays empty if nothing has the focus.
    for (const auto& r : f.access) {
      if (f.focused && r.id == *f.focused) label = r.info.label.value_or("");
    }
    focused.push_back(label);
  }
  EXPECT_EQ(focused, (std::vector<std::string>{"New Blank Drum Score", "Load Pocket Study Demo",
                                               "Open Song Audio (AI Separate + Transcribe)...", "Open Project (.tolv)...",
                                               "Recent Files", "Quit", "New Blank Drum Score", "Load Pocket Study Demo"}));
}

TEST(Menus, WithHitsSelectedAndEditOpenArrowsAndDeleteLeaveTheScoreAlone) {
  ShellFixture s;
  s.give_score({0, 500});
  s.app->ui_state().selection = {"h0"};
  open_menu(s, "Edit");
  // A copy, not a reference, so the comparison at the end catches any edit of the hits, also one
  // made by an action that the name check in the loop does not look for.
  const auto before = s.app->document().project().score->events;
  for (Key k : {Key::ArrowDown, Key::Delete, Key::ArrowLeft}) {
    s.h.tap(k);
    s.frame();
    for (const auto& name : s.recorded_names()) EXPECT_NE(name, "DeleteHits");
  }
  EXPECT_EQ(s.app->document().project().score->events, before);
}

TEST(Menus, ResetZoomWritesTheUiState) {
  ShellFixture s;
  s.app->ui_state().score_zoom = 1500;
  s.app->ui_state().grid_zoom = 2.0f;
  const auto& view = open_menu(s, "View");
  s.h.click(view.access_labelled("Reset Zoom (100%)")->rect.center());
  s.frame();
  // Zoom is view state, so the row writes it directly without an action. A score zoom of 1000
  // stands for 100%, while the grid zoom is a plain factor of 1.
  EXPECT_TRUE(s.recorded.empty());
  EXPECT_EQ(s.app->ui_state().score_zoom, 1000);
  EXPECT_EQ(s.app->ui_state().grid_zoom, 1.0f);
}

TEST(Menus, LanguageRowsNameEveryLanguageAndCheckTheCurrentOne) {
  ShellFixture s;
  s.app->settings().set_locale(2);
  // With locale 2 the menus are in Chinese, so the rows have to be looked up by their translated
  // labels. The language names themselves stay in their own language, as "Deutsch" does below.
  const auto& view = open_menu(s, "檢視");
  s.h.click(view.access_labelled("語言")->rect.center());
  s.frame();
  const auto& f = s.frame();
  for (std::size_t i = 0; i < kLanguageNames.size(); ++i) {
    const auto* row = f.access_labelled(kLanguageNames[i]);
    ASSERT_NE(row, nullptr) << kLanguageNames[i];
    // A row that reports no selected state counts as unselected, so only the row at index 2 may
    // report true.
    EXPECT_EQ(row->info.selected.value_or(false), i == 2) << kLanguageNames[i];
    if (i > 0) {
      EXPECT_GT(row->rect.top(), f.access_labelled(kLanguageNames[i - 1])->rect.top()) << kLanguageNames[i];
    }
  }
  s.h.click(f.access_labelled("Deutsch")->rect.center());
  s.frame();
  ASSERT_EQ(s.recorded_names(), std::vector<std::string>{"SetLanguage"});
  EXPECT_EQ(std::get<ui_action::SetLanguage>(s.recorded[0]).language, 5);
}

TEST(Menus, RecentFileLabelsAndIcons) {
  struct Case {
    const char* path;
    const char* label;
    wenlo_kit::IconCode icon;
  };
  // The label is what follows the last slash or backslash, so a path ending in a slash gives an
  // empty one. The extension picks the icon regardless of case: "TOLV" and "mid" have their own,
  // while "midi", "wav" and no extension share 57.
  const Case cases[] = {{"C:\\Songs\\Groove.TOLV", "Groove.TOLV", 56}, {"D:/midi/beat.mid", "beat.mid", 115},
                        {"C:\\take.midi", "take.midi", 57}, {"song.wav", "song.wav", 57}, {"/tmp/dir/", "", 57}};
  for (const auto& c : cases) {
    EXPECT_EQ(tolvane_app_shell::recent_file_label(c.path), c.label);
    EXPECT_EQ(tolvane_app_shell::recent_file_icon(c.path), c.icon) << c.path;
  }
}

TEST(Menus, SpeedRowChecked) {
  struct Case {
    double speed;
    std::optional<std::size_t> row;
  };
  // A speed checks a row when it is close enough, not only when equal: 0.74 and 0.76 both check
  // row 2, but 0.70 is too far from any row and checks none.
  for (const Case c : {Case{0.70, std::nullopt}, Case{0.74, 2}, Case{0.76, 2}, Case{1.15, 5}, Case{1.0, 4}}) {
    EXPECT_EQ(tolvane_app_shell::checked_speed(c.speed), c.row) << c.speed;
  }
}

TEST(Menus, HelpOpensWithTheUpdaterRowOnceTheUpdaterRanInTheWindow) {
  ShellFixture s;
  const auto& before = open_menu(s, "Help");
  ASSERT_NE(before.access_labelled("Preferences..."), nullptr);
  EXPECT_EQ(before.access_labelled("Software Update"), nullptr);

  // Automatic checking off in a stand-in preference file: the updater runs but starts nothing.
  update_kit::UpdateServices services;
  // A fixed time, so the result does not depend on when the test runs.
  services.now = [] { return std::uint64_t{1'800'000'000}; };
  services.reconcile_pending = [](const update_kit::ProductInfo&, std::string_view) {
    return update_kit::TextResult<std::pair<update_kit::Prefs, std::optional<update_kit_release::SemVer>>>(
        std::pair{update_kit::Prefs{false, 0, std::nullopt}, std::nullopt});
  };
  // The product's own names, which its Help menu looks the record up by.
  const update_kit::ProductInfo& product = tolvane_app_shell::update_product();
  // The services go in before the dialog's first frame, so the updater works with these and not
  // with real ones.
  update_kit::set_update_services(s.h.ctx(), product, std::move(services));
  // Draws just the update dialog in the same context, where the updater keeps its record. The Help
  // menu is still open from before, so the next window frame shows the new row without another
  // click on the title.
  s.h.frame([&](wenlo_kit::Ui& root) { update_kit::update_dialog_ui(root, product, "0.1.12"); });
  const auto& help = s.frame();
  const auto* row = help.access_labelled("Software Update");
  ASSERT_NE(row, nullptr);
  EXPECT_LT(row->rect.min.y, help.access_labelled("Preferences...")->rect.min.y);
  s.h.click(row->rect.center());
  s.frame();
  const auto record = update_kit::find_update_record(s.h.ctx(), product);
  // The record is shared and guarded by its mutex, so the flag is read under the lock. The row
  // sets it directly, which is why no UI action is recorded.
  std::lock_guard lock(record->mutex);
  EXPECT_TRUE(record->dialog_open);
  EXPECT_TRUE(s.recorded.empty());
}

}  // namespace
