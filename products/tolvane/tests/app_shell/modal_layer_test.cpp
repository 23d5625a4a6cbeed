/*
 * Drives the layer above the main window: the busy overlay and the tempo, settings, leave, about
 * and shortcuts dialogs. Most tests choose a dialog by writing the modal field of the UI state,
 * let some frames pass, click buttons by label, then check the recorded actions and the field.
 * That field holds one modal at a time, so opening another dialog replaces the first. The busy
 * overlay is held by the jobs object instead and hides the modal without changing the field.
 */
#include "tolvane_app_shell/modal_layer.hpp"

#include <gtest/gtest.h>

#include "shell_fixture.hpp"
#include "tolvane_app_shell/busy_overlay.hpp"

namespace {

using namespace shell_test;
using tolvane_app_shell::StageState;

// Draws four frames so that a dialog just opened has its final layout, then looks the label up in
// the last of them. A missing label fails the test and gives null. The pointer belongs to that
// frame, so use it before drawing again.
const wenlo_kit::AccessRecord* settle(ShellFixture& s, const std::string& label) {
  for (int i = 0; i < 4; ++i) s.frame();
  const auto* r = s.h.last().access_labelled(label);
  EXPECT_NE(r, nullptr) << label;
  return r;
}

void click(ShellFixture& s, const std::string& label) {
  const auto* r = settle(s, label);
  // The failure was already reported by settle(); leaving here only avoids reading a null record.
  if (r == nullptr) return;
  s.h.click(r->rect.center());
  // One frame handles the click. The recorded list then holds the actions of this click alone, as
  // the repeated click on "Light" in the settings test relies on.
  s.frame();
}

TEST(BusyOverlay, StatusStagesAndLanguage) {
  struct Case {
    std::uint32_t kind, window, windows;
    bool separates;
    std::uint8_t language;
    std::string status;
    std::optional<std::string> note;
    std::size_t active;
  };
  // The window count appears in the status and the note only when it is known: 3 of 12 gives both,
  // 0 of 0 neither. A stage of the kind kStageOther has no text of its own and shows the job's
  // label. The other stages ignore the label and use the text of the chosen language.
  const Case cases[] = {
      {kStageSeparate, 3, 12, true, 0, "Separating drums & backing locally (window 3 of 12)\xE2\x80\xA6", "Window 3 / 12", 2},
      {kStageSeparate, 0, 0, true, 0, "Separating original drums & backing track\xE2\x80\xA6", std::nullopt, 2},
      {kStageOther, 0, 0, false, 0, "Reading the stem", std::nullopt, 1},
      {kStageLoadModel, 0, 0, false, 5, "Loading local HTDemucs drum separation model\xE2\x80\xA6", std::nullopt, 1},
      {kStageDetect, 0, 0, false, 2, "正在识别底鼓、军鼓、踩镲、通鼓与速度…", std::nullopt, 1},
      {kStageDecode, 0, 0, false, 0, "Decoding audio file & building waveform\xE2\x80\xA6", std::nullopt, 0},
  };
  for (const auto& c : cases) {
    BusyOverlay busy;
    busy.label = "Reading the stem";
    busy.stage = BusyStage{c.kind, c.window, c.windows};
    busy.separates = c.separates;
    ViewModel model;
    model.language = c.language;
    const auto t = tolvane_app_shell::busy_overlay_texts(busy, model);
    EXPECT_EQ(t.status, c.status);
    EXPECT_EQ(t.window_note, c.note);
    // A job that separates has two more stages than one that does not, so the same stage kind can
    // stand at another index depending on this flag.
    ASSERT_EQ(t.stages.size(), c.separates ? 5u : 3u);
    for (std::size_t i = 0; i < t.stages.size(); ++i) {
      // Stages before the active one are done and those after it are pending. For the separating
      // job with index 2 active, 0 and 1 are done, and 3 and 4 pending.
      const StageState want = i < c.active ? StageState::Done : i == c.active ? StageState::Active : StageState::Pending;
      EXPECT_EQ(t.stages[i].second, want) << c.status << " stage " << i;
    }
    // No detail was set on the job, so the general text in the model's language stands in for it.
    EXPECT_EQ(t.detail, c.language == 2 ? "正在处理音频文件" : "Processing audio file");
  }
}

TEST(BusyOverlay, TakesThePlaceOfTheModalAndCancelRecordsCancelJob) {
  ShellFixture s;
  s.app->ui_state().modal = ModalKind::Settings;
  BusyOverlay busy;
  busy.cancellable = true;
  busy.detail = "take.wav";
  s.app->jobs().show_overlay(busy);
  EXPECT_EQ(s.h.last().access_labelled("Studio Preferences"), nullptr);
  click(s, "Cancel");
  EXPECT_EQ(s.recorded_names(), std::vector<std::string>{"CancelJob"});
  // In the frame after the click the overlay still covers the modal. Clearing the overlay on the
  // next line brings the settings back, because the modal field kept its value all along.
  EXPECT_EQ(s.h.last().access_labelled("Studio Preferences"), nullptr);
  s.app->jobs().show_overlay(std::nullopt);
  EXPECT_NE(settle(s, "Done"), nullptr) << "the settings modal shows again";

  // Without a token there is nothing to cancel.
  ShellFixture plain;
  busy.cancellable = false;
  plain.app->jobs().show_overlay(busy);
  for (int i = 0; i < 4; ++i) plain.frame();
  EXPECT_EQ(plain.h.last().access_labelled("Cancel"), nullptr);
}

TEST(TempoModal, ApplySendsTheClampedTempoAndTheFields) {
  struct Case {
    float bpm;
    std::uint8_t numerator, denominator;
    float sent;
  };
  // The tempo is limited to 40 to 260 BPM when it is sent: 300 becomes 260, 12 becomes 40 and 96
  // passes unchanged. The meter goes out as set.
  for (const Case c : {Case{300, 4, 4, 260}, Case{12, 3, 4, 40}, Case{96, 2, 2, 96}}) {
    ShellFixture s;
    s.give_score({0});
    s.app->ui_state().modal = ModalKind::Tempo;
    s.app->ui_state().tempo_bpm = c.bpm;
    s.app->ui_state().tempo_numerator = c.numerator;
    s.app->ui_state().tempo_denominator = c.denominator;
    click(s, "Apply");
    ASSERT_EQ(s.recorded.size(), 1u) << c.bpm;
    const auto& sent = std::get<ui_action::SetTempoAndMeter>(s.recorded[0]);
    EXPECT_EQ(sent.bpm, c.sent);
    EXPECT_EQ(sent.numerator, c.numerator);
    EXPECT_EQ(sent.denominator, c.denominator);
    EXPECT_EQ(s.app->ui_state().modal, ModalKind::None);
  }
  // Maps a meter to its place in the list of choices, with 2/2 first at index 0 and 12/8 at index
  // 5.
  EXPECT_EQ(tolvane_app_shell::meter_option_index(2, 2), 0u);
  EXPECT_EQ(tolvane_app_shell::meter_option_index(12, 8), 5u);
}

// The tempo typed into the field is read by the tempo text parser in every language: blanks
// between digits, a decimal comma and a U+2212 minus; text that is no number keeps the tempo.
TEST(TempoModal, TypedTempoIsReadByTheTempoTextParser) {
  struct Case {
    const char* typed;
    float sent;
  };
  // The minus is split from "40" because a hex escape takes in all hex digits that follow, and
  // would swallow the 4 and the 0. Its value of -40 is then raised to the lower limit, 40. "12a"
  // is no number, so the 100 set before typing is sent.
  const Case cases[] = {{"119,5", 119.5f}, {"1 20", 120.0f}, {"\xE2\x88\x92" "40", 40.0f}, {"96.25", 96.25f}, {"12a", 100.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    ShellFixture s;
    s.give_score({0});
    s.app->ui_state().modal = ModalKind::Tempo;
    s.app->ui_state().tempo_bpm = 100.0f;
    for (int i = 0; i < 4; ++i) s.frame();
    const wenlo_kit::AccessRecord* field = nullptr;
    for (const auto& a : s.h.last().access) {
      if (a.info.role == wenlo_kit::WidgetRole::Slider && field == nullptr) field = &a;  // the tempo, first
    }
    ASSERT_NE(field, nullptr);
    s.h.click(field->rect.center());
    // The click puts the field into text entry, which must be ready before the text arrives. Enter
    // then commits the text, before Apply reads the tempo.
    s.frame();
    s.frame();
    s.h.text(c.typed);
    s.frame();
    s.h.tap(Key::Enter);
    s.frame();
    click(s, "Apply");
    ASSERT_EQ(s.recorded.size(), 1u);
    EXPECT_EQ(std::get<ui_action::SetTempoAndMeter>(s.recorded[0]).bpm, c.sent);
  }
}

TEST(TempoModal, BarOneMovesByABeatOrToThePlayheadAndIsSent) {
  ShellFixture s;
  s.give_score({0});
  s.app->document().project().playback_position_ms = 1730;
  s.app->ui_state().modal = ModalKind::Tempo;
  s.app->ui_state().tempo_bpm = 96.0f;  // a beat is 625 ms
  s.app->ui_state().tempo_bar_one_ms = 0.0f;
  for (int i = 0; i < 4; ++i) s.frame();
  // The second field's step: the first belongs to the tempo.
  const wenlo_kit::AccessRecord* up = nullptr;
  for (const auto& a : s.h.last().access) {
    // There is no break, so the last match wins, and that is the button of the bar-one field.
    if (a.info.label == "Increase value") up = &a;
  }
  ASSERT_NE(up, nullptr);
  s.h.click(up->rect.center());
  s.frame();
  // One step is one beat at the tempo in the dialog: 60000 / 96 = 625 ms.
  EXPECT_EQ(s.app->ui_state().tempo_bar_one_ms, 625.0f);
  click(s, "Use Playhead");
  EXPECT_EQ(s.app->ui_state().tempo_bar_one_ms, 1730.0f);
  click(s, "Apply");
  ASSERT_EQ(s.recorded.size(), 1u);
  // The dialog keeps the position as a float, while the action carries whole milliseconds in an
  // optional.
  EXPECT_EQ(std::get<ui_action::SetTempoAndMeter>(s.recorded[0]).bar_one_ms, std::optional<std::uint64_t>{1730});
}

TEST(TempoModal, PresetsAndCancel) {
  ShellFixture s;
  s.give_score({0});
  s.app->ui_state().modal = ModalKind::Tempo;
  click(s, "106");
  // A preset changes only the value held for the dialog. Nothing reaches the score until Apply, so
  // Cancel has no action to record.
  EXPECT_EQ(s.app->ui_state().tempo_bpm, 106.0f);
  click(s, "Cancel");
  EXPECT_TRUE(s.recorded.empty());
  EXPECT_EQ(s.app->ui_state().modal, ModalKind::None);
}

// The footer's buttons sit just under the body: the dialog is as tall as its content, not the
// screen.
TEST(ModalFooters, StandRightUnderTheBody) {
  struct Case {
    tolvane_app_core::ModalKind modal;
    const char* last_in_body;
    const char* button;
  };
  for (const Case c : {Case{ModalKind::Tempo, "Use Playhead", "Apply"}, Case{ModalKind::Settings, "Follow Playhead", "Done"}}) {
    ShellFixture s;
    s.give_score({0});
    s.app->ui_state().modal = c.modal;
    for (int i = 0; i < 6; ++i) s.frame();
    const auto* body = s.h.last().access_labelled(c.last_in_body);
    const auto* button = s.h.last().access_labelled(c.button);
    ASSERT_NE(body, nullptr) << c.last_in_body;
    ASSERT_NE(button, nullptr) << c.button;
    // Measures the gap from the bottom of the body's last control to the top of the button. A
    // dialog stretched to the window's height would push the footer far beyond 80.
    EXPECT_LT(button->rect.top() - body->rect.bottom(), 80.0f) << c.button;
  }
}

TEST(SettingsModal, ChoicesRecordTheirValuesAndLightIsSaved) {
  ShellFixture s;
  s.app->ui_state().modal = ModalKind::Settings;
  click(s, "Light");
  EXPECT_EQ(s.recorded_names(), std::vector<std::string>{"SetThemePreference"});
  EXPECT_EQ(std::get<ui_action::SetThemePreference>(s.recorded[0]).theme, ThemePreference::Light);
  // Looks into the file itself, to show that the choice was written to disk by the time the
  // click's frame ended and not just kept in memory.
  EXPECT_NE(tolvane_testing::read_file(s.dir / "config/settings.json").find("\"theme\": \"light\""), std::string::npos);
  click(s, "Light");  // already selected: no change
  EXPECT_TRUE(s.recorded.empty());
  click(s, "Graphite");
  // Index 0 is this click's own action, as earlier ones are gone from the list. Unlike operator[],
  // at() throws on an empty list instead of reading past it.
  EXPECT_EQ(std::get<ui_action::SetAccent>(s.recorded.at(0)).accent, SettingsAccent::Graphite);
  click(s, "Studio Ivory");
  EXPECT_EQ(std::get<ui_action::SetPaperStyle>(s.recorded.at(0)).style, PaperStyle::StudioIvory);
  click(s, "Done");
  EXPECT_EQ(s.app->ui_state().modal, ModalKind::None);
}

TEST(SettingsModal, TheLanguageSelectListsEveryLanguageByNameAlone) {
  ShellFixture s;
  s.app->ui_state().modal = ModalKind::Settings;
  // The closed select shows the current language, so clicking that name opens the list.
  click(s, "English");
  for (int i = 0; i < 3; ++i) s.frame();
  std::vector<std::string> rows;
  for (const auto* r : s.h.last().access_with_role(wenlo_kit::WidgetRole::SelectableLabel)) {
    rows.push_back(r->info.label.value_or(""));
  }
  EXPECT_EQ(rows, kLanguageNames);
  // Goes through all text drawn in the frame, since a code line under a name need not have an
  // access record of its own.
  for (const auto* t : s.h.last().shapes<wenlo_kit::TextShape>()) {
    for (const char* code : {"en", "zh-CN", "ru"}) EXPECT_NE(t->layout->text, code) << "no code line under a name";
  }
  click(s, "Deutsch");  // the list scrolls after eight rows
  ASSERT_EQ(s.recorded_names(), std::vector<std::string>{"SetLanguage"});
  EXPECT_EQ(std::get<ui_action::SetLanguage>(s.recorded[0]).language, 5);
}

TEST(ConfirmLeave, QuitWithUnsavedEditsAsksAndTheAnswerRunsOrDropsIt) {
  ShellFixture s;
  s.give_score({0});
  s.app->document().set_dirty(true);
  s.frame();
  // With unsaved edits, Ctrl+Q parks the request and asks first. Cancel drops the parked request
  // and leaves the window open. The document is still dirty after that, so the second Ctrl+Q asks
  // again, and only the confirmed answer closes the window.
  s.h.tap(Key::Q, ctrl());
  s.frame();
  EXPECT_EQ(s.app->ui_state().modal, ModalKind::ConfirmLeave);
  EXPECT_NE(settle(s, "Groove"), nullptr) << "the document's name";
  click(s, "Cancel");
  EXPECT_EQ(s.recorded_names(), std::vector<std::string>{"DropParkedRequest"});
  EXPECT_EQ(s.window->closes, 0);
  s.h.tap(Key::Q, ctrl());
  s.frame();
  click(s, "Discard & Continue");
  EXPECT_EQ(s.recorded_names(), std::vector<std::string>{"RunParkedRequest"});
  EXPECT_EQ(s.window->closes, 1);
}

TEST(AboutDialog, LegendAndShortcutsButtonTakeTheSlotAndClosingLeavesNoModal) {
  ShellFixture s;
  s.app->ui_state().modal = ModalKind::About;
  EXPECT_NE(settle(s, "Kick (KD)"), nullptr);
  // Two columns of five rows, each position at the end of its piece's row.
  const auto& f = s.h.last();
  const auto* crash = f.access_labelled("Crash (CR)");
  const auto* mid = f.access_labelled("Mid Tom (MT)");
  const auto* pedal = f.access_labelled("Pedal Hi-Hat (PH)");
  const auto* below = f.access_labelled("Below line 1 (\xC3\x97)");
  ASSERT_TRUE(crash && mid && pedal && below);
  EXPECT_FLOAT_EQ(crash->rect.center().y, mid->rect.center().y);
  EXPECT_GT(mid->rect.min.x, crash->rect.max.x);
  // Mid Tom is in the first row of the right column and Pedal Hi-Hat in the fifth, so they are
  // four row heights of 21 apart, 84 in all, with 1 allowed for rounding.
  EXPECT_NEAR(pedal->rect.center().y - mid->rect.center().y, 4 * 21.0f, 1.0f);
  EXPECT_NEAR(below->rect.center().y, pedal->rect.center().y, 1.0f);
  EXPECT_GT(below->rect.min.x, pedal->rect.max.x);
  click(s, "Shortcuts");
  EXPECT_EQ(s.app->ui_state().modal, ModalKind::Shortcuts);
  EXPECT_NE(settle(s, "Play / Pause transport"), nullptr);
  EXPECT_EQ(s.h.last().access_labelled("Kick (KD)"), nullptr);
  s.h.tap(Key::Escape);
  for (int i = 0; i < 4; ++i) s.frame();
  // The shortcuts dialog took the place of the about dialog in the single modal field, so nothing
  // is left to return to.
  EXPECT_EQ(s.app->ui_state().modal, ModalKind::None) << "not back to the about dialog";
}

TEST(ConfirmLeave, WithoutANameOrScoreTheQuestionNamesAnUntitledGroove) {
  ShellFixture s;
  s.app->ui_state().modal = ModalKind::ConfirmLeave;
  EXPECT_NE(settle(s, "Untitled Groove"), nullptr);
  // Escape answers like Cancel: it drops the parked request and closes the dialog. The action is
  // recorded even though this test opened the dialog directly and no quit was asked for.
  s.h.tap(Key::Escape);
  s.frame();
  EXPECT_EQ(s.recorded_names(), std::vector<std::string>{"DropParkedRequest"});
  EXPECT_EQ(s.app->ui_state().modal, ModalKind::None);
}

}  // namespace
