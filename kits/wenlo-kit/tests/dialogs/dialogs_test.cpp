/*
 * Runs the kit's ready-made dialogs and the callout through the test harness and checks the texts
 * they build, the layout they pick and the choice they hand back. Each dialog is a value redrawn
 * on every pass, and its show call returns what the user did in that pass. The tests therefore
 * change fields between frames, feed one input per frame and collect the returned values. Several
 * add a discarded first pass, because a frame may run its ui twice and a choice must still reach
 * the caller once.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "wenlo_kit/dialogs/about/about_dialog.hpp"
#include "wenlo_kit/dialogs/callout/callout.hpp"
#include "wenlo_kit/dialogs/decision/decision_dialog.hpp"
#include "wenlo_kit/dialogs/parts/home_path.hpp"
#include "wenlo_kit/dialogs/progress/progress_dialog.hpp"
#include "wenlo_kit/dialogs/startup/startup_dialog.hpp"
#include "wenlo_kit/dialogs/surface/sheet.hpp"
#include "wenlo_kit/host/open_url.hpp"
#include "wenlo_kit/menu/popup.hpp"
#include "wenlo_kit_testing/harness.hpp"

using namespace wenlo_kit;
using wenlo_kit_testing::FrameRecord;
using wenlo_kit_testing::Harness;
using wenlo_kit_testing::HarnessOptions;

namespace {

const Modifiers kCtrl{.ctrl = true, .command = true};

// A ui whose first pass of every frame is discarded when `discard` is set: what a dialog
// decided there must reach the caller once, in the final pass.
template <class Show>
Harness::UiFn discarding(bool& discard, Show show) {
  // The flag is held by reference and read when the frame runs, so a test can settle the dialog
  // first and then switch discarding on for one frame. That needs a harness with max_passes of 2,
  // or there is no second pass to deliver in. show still runs in the discarded pass, so a list
  // filled by it gains two entries for that frame.
  return [&discard, show](Ui& ui) {
    // Asked for before show runs, so the dialog can see that this pass will be thrown away.
    if (discard && ui.ctx().passes().pass_index() == 0) ui.ctx().passes().request_discard("test");
    show(ui);
  };
}

}  // namespace

TEST(DecisionDialog, TextsByKindAndBuilders) {
  const DialogTexts& en = dialog_texts(CatalogLanguage::English);
  struct Case {
    DecisionKind kind;
    bool can_save, save_as;
    std::string title;
    std::string_view body, primary;
  };
  // opening() with can_save false expects the workspace text rather than the lost-edits one.
  // save_as turns the button into "Save As…", closing makes it "Save & Close", and the others say
  // "Save & Continue".
  const Case cases[] = {
      {DecisionKind::closing("Tolvane"), true, false, "Save changes before closing Tolvane?", en.edits_lost,
       "Save & Close"},
      {DecisionKind::opening(), false, false, "Save changes before opening another file?", en.workspace_unsaved,
       "Save & Continue"},
      {DecisionKind::new_document(), true, true, "Save changes before starting a new document?", en.edits_lost,
       "Save As…"},
      {DecisionKind::switching("Take 2"), true, false, "Save changes before switching to “Take 2”?", en.edits_lost,
       "Save & Continue"},
      {DecisionKind::custom("Leave?", "Unsaved grooves."), true, false, "Leave?", "Unsaved grooves.",
       "Save & Continue"},
  };
  for (const Case& c : cases) {
    const DecisionTexts t = DecisionDialog::texts(en, c.kind, c.can_save, c.save_as, {}, {}, {});
    EXPECT_EQ(t.title, c.title);
    EXPECT_EQ(t.body, c.body);
    EXPECT_EQ(t.primary, c.primary);
    EXPECT_EQ(t.destructive, "Discard Changes");
    EXPECT_EQ(t.cancel, "Keep Editing");
  }
  DecisionDialog d;
  // An empty string clears an optional text instead of storing a blank one.
  d = d.with_cancel_label("").with_destructive_label("Throw Away").with_detail("");
  EXPECT_FALSE(d.cancel_label);
  EXPECT_FALSE(d.detail);
  EXPECT_EQ(d.destructive_label, "Throw Away");
}

TEST(DecisionDialog, KeyboardOutcomesByForm) {
  struct Case {
    bool can_save, busy, popup;
    Key key;
    Modifiers mods;
    DecisionOutcome expected;
  };
  // Without can_save, Ctrl+S is inert and Enter falls back to keeping the edits; with it, both
  // save. An open popup takes both keys away, and a busy dialog ignores even Escape, so it cannot
  // be left while the save runs.
  const Case cases[] = {
      {false, false, false, Key::Enter, {}, DecisionOutcome::KeepEditing},  // Enter never discards
      {false, false, false, Key::S, kCtrl, DecisionOutcome::None},
      {false, false, false, Key::Escape, {}, DecisionOutcome::KeepEditing},
      {true, false, false, Key::S, kCtrl, DecisionOutcome::Save},
      {true, false, false, Key::Enter, {}, DecisionOutcome::Save},
      {true, false, true, Key::Enter, {}, DecisionOutcome::None},  // left to the popup
      {true, false, true, Key::S, kCtrl, DecisionOutcome::None},
      {true, true, false, Key::S, kCtrl, DecisionOutcome::None},
      {true, true, false, Key::Enter, {}, DecisionOutcome::None},
      {true, true, false, Key::Escape, {}, DecisionOutcome::None},
  };
  for (const Case& c : cases) {
    // A new harness per case, so that an open popup or stored state does not reach the next one.
    Harness h;
    DecisionDialog d;
    d.kind = DecisionKind::opening();
    d.id = WidgetId::from_string("decision");
    d.can_save = c.can_save;
    d.busy = c.busy;
    DecisionOutcome out = DecisionOutcome::None;
    const auto ui = [&](Ui& root) { out = d.show(root.ctx()); };
    h.frames(4, ui);
    ASSERT_EQ(out, DecisionOutcome::None);
    if (c.popup) popup::open(h.ctx(), WidgetId::from_string("select"));
    const FrameRecord& f = h.tap(c.key, c.mods).frame(ui);
    EXPECT_EQ(out, c.expected) << c.can_save << c.busy << c.popup << static_cast<int>(c.key);
    if (c.busy) {
      EXPECT_NE(f.access_labelled("Saving changes…"), nullptr);
      const auto* keep = f.access_labelled("Keep Editing");
      ASSERT_NE(keep, nullptr);
      EXPECT_FALSE(keep->info.enabled);
    }
  }
}

TEST(DecisionDialog, ButtonClickInADiscardedPassArrivesOnce) {
  Harness h(HarnessOptions{.max_passes = 2});
  DecisionDialog d;
  d.kind = DecisionKind::closing("Tolvane");
  d.id = WidgetId::from_string("decision");
  d.can_save = true;
  d = d.with_detail("/home/someone/Music/a-very-long-name-for-a-groove-project-that-will-not-fit.tolv");
  std::vector<DecisionOutcome> seen;
  bool discard = false;
  const auto ui = discarding(discard, [&](Ui& root) { seen.push_back(d.show(root.ctx())); });
  h.frames(4, ui);
  const auto* discard_button = h.last().access_labelled("Discard Changes");
  ASSERT_NE(discard_button, nullptr);
  EXPECT_NE(h.last().access_labelled("Unsaved"), nullptr);
  // Opening may take extra passes, so the entries up to here are dropped and the list below holds
  // this click alone.
  seen.clear();
  discard = true;
  h.click(discard_button->rect.center()).frame(ui);
  discard = false;
  h.frame(ui);
  // The discarded pass said nothing; the final pass of the same frame delivers, and only once.
  EXPECT_EQ(seen, (std::vector<DecisionOutcome>{DecisionOutcome::None, DecisionOutcome::Discard,
                                                DecisionOutcome::None}));
}

TEST(ProgressDialog, FillWidth) {
  // For a tiny share, and for NaN, there is no fill. Once there is one it is at least 8 wide:
  // 0.002 * 300 is only 0.6 and becomes 8.
  EXPECT_FALSE(progress::fill_width(0.001f, 300));
  EXPECT_FALSE(progress::fill_width(NAN, 300));
  EXPECT_EQ(progress::fill_width(0.002f, 300), 8.0f);
  EXPECT_EQ(progress::fill_width(0.5f, 300), 150.0f);
  EXPECT_EQ(progress::fill_width(1.0f, 300), 300.0f);
}

TEST(ProgressDialog, CancelOnceThenCancelling) {
  Harness h;
  const std::array<ProgressStage, 5> stages{{{"Decode", StageState::Done},
                                             {"Separate drums", StageState::Active},
                                             {"Detect hits", StageState::Pending},
                                             {"Tempo", StageState::Pending},
                                             {"Quantize", StageState::Failed}}};
  ProgressDialog d;
  d.id = WidgetId::from_string("job");
  d.title = "Transcribing";
  d.progress = 0.4f;
  d.stages = stages;
  d.elapsed = 125.4f;
  d.cancellable = true;
  int cancels = 0;
  const auto ui = [&](Ui& root) { cancels += d.show(root.ctx()) ? 1 : 0; };
  h.frames(4, ui);
  // 125.4 s is two minutes and 5 s, with the fraction dropped.
  EXPECT_NE(h.last().access_labelled("2:05"), nullptr);
  EXPECT_NE(h.last().access_labelled("Working…"), nullptr);
  const auto* cancel = h.last().access_labelled("Cancel");
  ASSERT_NE(cancel, nullptr);
  h.click(cancel->rect.center()).frame(ui);
  EXPECT_EQ(cancels, 1);
  // The caller sets cancelling once it has been told of the cancel; from then on Escape reports
  // nothing more, so the count stays 1.
  d.cancelling = true;
  h.frames(2, ui);
  h.tap(Key::Escape).frame(ui);
  EXPECT_EQ(cancels, 1);
  EXPECT_NE(h.last().access_labelled("Cancelling…"), nullptr);
  // This relies on labels matching whole: by prefix, "Cancelling…" would be found here too.
  EXPECT_EQ(h.last().access_labelled("Cancel"), nullptr);

  // Neither cancellable nor cancelling: no footer, no close button, Escape ignored.
  d.cancelling = false;
  d.cancellable = false;
  h.frames(2, ui);
  h.tap(Key::Escape).frame(ui);
  EXPECT_EQ(cancels, 1);
  EXPECT_EQ(h.last().access_labelled("Cancel"), nullptr);
}

TEST(ProgressDialog, EscapeInADiscardedPassCancelsOnce) {
  Harness h(HarnessOptions{.max_passes = 2});
  ProgressDialog d;
  d.id = WidgetId::from_string("job");
  d.title = "Decoding";
  d.cancellable = true;
  std::vector<bool> seen;
  bool discard = false;
  const auto ui = discarding(discard, [&](Ui& root) { seen.push_back(d.show(root.ctx())); });
  h.frames(4, ui);
  seen.clear();
  discard = true;
  h.tap(Key::Escape).frame(ui);
  discard = false;
  h.frame(ui);
  // One entry per pass: the discarded pass must neither report the Escape nor use it up, the final
  // pass reports it, and the next frame is quiet.
  EXPECT_EQ(seen, (std::vector<bool>{false, true, false}));
}

TEST(ProgressDialog, PercentFollowsTheSmoothedBar) {
  Harness h;
  ProgressDialog d;
  d.id = WidgetId::from_string("job");
  d.title = "Decoding";
  d.progress = 0.0f;
  const auto ui = [&](Ui& root) { d.show(root.ctx()); };
  h.frames(3, ui);
  EXPECT_NE(h.last().access_labelled("0%"), nullptr);
  d.progress = 1.0f;
  h.frame(ui);
  EXPECT_EQ(h.last().access_labelled("100%"), nullptr);  // moving toward it, not jumping
  // 120 frames give the eased value time to arrive; the label follows that value, not progress
  // itself.
  h.frames(120, ui);
  EXPECT_NE(h.last().access_labelled("100%"), nullptr);
  // Input above the range is held to full: 7.0 reads 100%, not 700%.
  d.progress = 7.0f;
  h.frame(ui);
  EXPECT_NE(h.last().access_labelled("100%"), nullptr);
}

namespace {

// Sample data for the startup tests, which keep the fixture alive as long as the dialog made from
// it. The second action leaves out its optional first text, and the last recent entry has no
// folder, so both short forms get laid out.
struct StartupFixture {
  std::array<StartupAction, 2> actions{{{"Drums from any song", "open_song", "Transcribe a song", 104, true},
                                        {std::nullopt, "open_project", "Open a project", 51, false}}};
  std::vector<std::string> recent{"/srv/takes/groove one.tolv", "/srv/takes/fill.mid", "loop.wav"};
  StartupDialog dialog() const {
    StartupDialog d;
    d.id = WidgetId::from_string("tolvane-startup");
    d.title = "Tolvane";
    d.subtitle = "Drum transcription";
    d.actions = actions;
    d.recent = recent;
    d.clearable = true;
    // Empty, and yet the tests find "Try Demo": an empty label falls back to the standard one.
    d.explore_label = "";
    return d.with_version("1.0.0");
  }
};

}  // namespace

TEST(StartupDialog, CardsRowsFooterAndKeyboardChoose) {
  Harness h;
  StartupFixture fx;
  const StartupDialog d = fx.dialog();
  std::vector<StartupChoice> seen;
  const auto ui = [&](Ui& root) {
    // Only real choices are kept, so a choice reported twice would add an entry and fail the
    // comparison.
    StartupChoice c = d.show(root.ctx());
    if (c.kind != StartupChoice::Kind::None) seen.push_back(c);
  };
  h.frames(4, ui);
  const FrameRecord& f = h.last();
  ASSERT_NE(f.access_labelled("Transcribe a song"), nullptr);
  ASSERT_NE(f.access_labelled("fill.mid"), nullptr);
  ASSERT_NE(f.access_labelled("loop.wav"), nullptr);
  ASSERT_NE(f.access_labelled("Try Demo"), nullptr);
  ASSERT_NE(f.access_labelled("Start Blank"), nullptr);
  const Rect card = f.access_labelled("Transcribe a song")->rect;
  const Rect row = f.access_labelled("fill.mid")->rect;
  const Rect clear = f.access_labelled("Clear")->rect;
  const Rect demo = f.access_labelled("Try Demo")->rect;
  EXPECT_EQ(card.width(), 233.0f);  // two cards of floor((476 - 10) / 2)
  // Tab reaches the first card; Enter chooses it once, and nothing else sees that Enter.
  h.tap(Key::Tab).frame(ui);
  h.tap(Key::Enter).frame(ui);
  h.frame(ui);
  // The ui goes on showing the dialog after each choice, since closing it is left to the caller;
  // that is why one session can try them all.
  h.click(card.center()).frame(ui);
  h.click(row.center()).frame(ui);
  h.click(clear.center()).frame(ui);
  h.click(demo.center()).frame(ui);
  h.tap(Key::Escape).frame(ui);
  using K = StartupChoice::Kind;
  // Entries follow the order of the inputs: Enter, card, row, Clear, Try Demo, Escape. A recent
  // row is labelled by its file name but returns the full path, and Try Demo comes back as
  // Explore.
  EXPECT_EQ(seen, (std::vector<StartupChoice>{{K::Action, "open_song"},
                                              {K::Action, "open_song"},
                                              {K::Recent, "/srv/takes/fill.mid"},
                                              {K::ClearRecent, ""},
                                              {K::Explore, ""},
                                              {K::Close, ""}}));
}

TEST(StartupDialog, RecentClickInADiscardedPassArrivesOnce) {
  Harness h(HarnessOptions{.max_passes = 2});
  StartupFixture fx;
  const StartupDialog d = fx.dialog();
  std::vector<StartupChoice> seen;
  bool discard = false;
  const auto ui = discarding(discard, [&](Ui& root) { seen.push_back(d.show(root.ctx())); });
  h.frames(4, ui);
  const Rect row = h.last().access_labelled("groove one.tolv")->rect;
  seen.clear();
  discard = true;
  h.click(row.center()).frame(ui);
  discard = false;
  h.frame(ui);
  using K = StartupChoice::Kind;
  EXPECT_EQ(seen, (std::vector<StartupChoice>{{}, {K::Recent, "/srv/takes/groove one.tolv"}, {}}));
}

TEST(StartupDialog, PathsSplitAndHomesShorten) {
  struct Split {
    std::string_view path, name;
    std::optional<std::string_view> folder;
  };
  // The cut is at the last separator, slash or backslash. With nothing after it, as in "/srv/a/",
  // the whole path stays the name and there is no folder. A file in the root keeps "/" as its
  // folder, not an empty text.
  for (const Split& c : {Split{"/srv/a/b.wav", "b.wav", "/srv/a"}, Split{"loop.wav", "loop.wav", std::nullopt},
                         Split{"/srv/a/", "/srv/a/", std::nullopt}, Split{"/b.mid", "b.mid", "/"},
                         Split{"C:\\Users\\ana\\x.tolv", "x.tolv", "C:\\Users\\ana"}}) {
    const recent::PathParts p = recent::split_path(c.path);
    EXPECT_EQ(p.name, c.name) << c.path;
    EXPECT_EQ(p.folder, c.folder) << c.path;
  }
  struct Home {
    std::string_view folder, home, shown;
  };
  // The home must match up to a separator, so "/home/alicex" and "/homework" stay as they are. A
  // trailing slash on the home makes no difference. An empty home or "/" shortens nothing;
  // otherwise "/srv/x" would gain a "~" although it lies in no user's home.
  for (const Home& c : {Home{"/home/alice/Music", "/home/alice", "~/Music"}, Home{"/home/alice", "/home/alice", "~"},
                        Home{"/home/alice", "/home/alice/", "~"}, Home{"/home/bob/Music", "/home/alice", "/home/bob/Music"},
                        Home{"/home/alicex/Music", "/home/alice", "/home/alicex/Music"},
                        Home{"/homework/x", "/home", "/homework/x"}, Home{"/srv/x", "", "/srv/x"},
                        Home{"/srv/x", "/", "/srv/x"}, Home{"C:\\Users\\ana", "/home/ana", "C:\\Users\\ana"}}) {
    EXPECT_EQ(dialogs::shorten_home(c.folder, c.home), c.shown) << c.folder << " " << c.home;
  }
}

TEST(StartupDialog, WidthRule) {
  StartupFixture fx;
  // Widths that are not finite fall back to 520, and 100 is raised to 240.
  for (const auto& [w, card] : {std::pair{NAN, 520.0f}, {INFINITY, 520.0f}, {100.0f, 240.0f}, {600.0f, 600.0f}}) {
    Harness h;
    StartupDialog d = fx.dialog();
    d.width = w;
    const auto ui = [&](Ui& root) { d.show(root.ctx()); };
    h.frames(4, ui);
    // The card's width is worked out from this button. For 520 the left edge is 640 - 260 = 380
    // and the button ends at 890, so 890 + 10 - 380 = 520. The left edge uses the expected width,
    // so a card 2 px too wide shows as a difference of 1.
    const auto* close = h.last().access_labelled("Close");
    ASSERT_NE(close, nullptr);
    // The overlay close button sits 10 px inside the card's right edge.
    EXPECT_NEAR(close->rect.max.x + 10.0f - (640.0f - card / 2.0f), card, 1.5f) << w;
  }
}

TEST(AboutDialog, CopyTextAndWidth) {
  const std::array<AboutFact, 2> facts{{{"Engine", "HTDemucs", false}, {"Model", "htdemucs.onnx", true}}};
  AboutDialog d = AboutDialog::make("tolvane", "Tolvane", "1.2.0", "Drum transcription");
  d.facts = facts;
  const DialogTexts& en = dialog_texts(CatalogLanguage::English);
  // Edition appears only once a tagline is set, and the path fact comes last, after the facts in
  // their given order. The bool of a fact does not change its line.
  EXPECT_EQ(about_copy_text(d, en), "Tolvane v1.2.0\nBuild: Official Direct Release\nPlatform: " + platform_text() +
                                        "\nEngine: HTDemucs\nModel: htdemucs.onnx");
  d = d.with_tagline("Studio");
  d.path_fact = {{"Data", "/home/ana/Music/x"}};
  EXPECT_EQ(about_copy_text(d, en), "Tolvane v1.2.0\nEdition: Studio\nBuild: Official Direct Release\nPlatform: " +
                                        platform_text() + "\nEngine: HTDemucs\nModel: htdemucs.onnx\nData: /home/ana/Music/x");
  // Ties this test to Linux, as the expected platform name is fixed.
  EXPECT_TRUE(platform_text().starts_with("Linux · "));
  EXPECT_EQ(d.with_width(200).width, 320);
  EXPECT_EQ(d.with_width(NAN).width, 424);
}

TEST(AboutDialog, CopyShortcutsAndClose) {
  Harness h(HarnessOptions{.max_passes = 2});
  AboutDialog d = AboutDialog::make("tolvane", "Tolvane", "1.2.0", "Drum transcription");
  d.show_shortcuts = true;
  std::vector<AboutChoice> seen;
  bool discard = false;
  const auto ui = discarding(discard, [&](Ui& root) { seen.push_back(d.show(root.ctx())); });
  // Thirty frames, so that the buttons stand still before their centres are taken.
  h.frames(30, ui);
  const auto* copy = h.last().access_labelled("Copy Info");
  const auto* shortcuts = h.last().access_labelled("Shortcuts");
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(shortcuts, nullptr);
  const Vec2 copy_at = copy->rect.center(), shortcuts_at = shortcuts->rect.center();
  seen.clear();
  const FrameRecord& f = h.click(copy_at).frame(ui);
  ASSERT_TRUE(f.output.copied_text);
  EXPECT_TRUE(f.output.copied_text->starts_with("Tolvane v1.2.0\n"));
  EXPECT_NE(h.frame(ui).access_labelled("Copied"), nullptr);
  discard = true;
  h.click(shortcuts_at).frame(ui);
  discard = false;
  h.frame(ui);
  h.tap(Key::Escape).frame(ui);
  using C = AboutChoice;
  // Copying gives Copied, then the frame that checks the "Copied" label gives None. The shortcuts
  // frame has two passes, None and Shortcuts, then comes a quiet None, and Escape ends with
  // Closed.
  EXPECT_EQ(seen, (std::vector<C>{C::Copied, C::None, C::None, C::Shortcuts, C::None, C::Closed}));
}

TEST(Callout, LayoutSwitchesAtTheThresholds) {
  Harness h;
  // layout needs a painter, which comes from a running ui, so the checks sit inside the frame.
  h.frame([](Ui& ui) {
    Callout c = Callout::make("c", "Decoding failed");
    const Painter p = ui.painter();
    // Without buttons: text fits while W - 30 >= 88.
    EXPECT_TRUE(callout::layout(p, 118, c).text_fits);
    EXPECT_FALSE(callout::layout(p, 117.9f, c).text_fits);
    // A dismiss button takes another 30: 148 - 60 = 88 just fits, 147 - 60 = 87 does not.
    c.dismissible = true;
    EXPECT_TRUE(callout::layout(p, 148, c).text_fits);
    EXPECT_FALSE(callout::layout(p, 147, c).text_fits);
    // A short action is 76 wide; it stays inline while T - 86 >= 170.
    c.action_label = "Retry";
    // The width is 316, so T is 316 - 60 = 256, and 256 - 86 = 170 sits exactly on the limit.
    const callout::CalloutLayout at = callout::layout(p, 30 + 30 + 86 + 170, c);
    EXPECT_EQ(at.action_width, 76.0f);
    EXPECT_TRUE(at.inline_action);
    EXPECT_FALSE(callout::layout(p, 30 + 30 + 86 + 169.9f, c).inline_action);
  });
}

TEST(Callout, ToneIconsAndButtons) {
  for (const auto& [tone, icon] : {std::pair{0, 132}, {1, 132}, {2, 131}, {3, 133}, {4, 134}}) {
    Callout c = Callout::make("c", "m");
    c.tone = static_cast<std::uint8_t>(tone);
    EXPECT_EQ(callout::icon_of(c), icon);
  }
  Harness h;
  Callout c = Callout::make("err", "Could not open the file");
  c.tone = 4;
  c.dismissible = true;
  c.action_label = "Retry";
  c.detail = "The format is not supported.";
  CalloutResponse r;
  const auto ui = [&](Ui& root) { r = callout_ui(c, root); };
  // One width for each layout. 600 leaves 600 - 60 - 86 = 454 and stays on one row; 260 leaves
  // 114, under 170, so the action moves down; 120 leaves 60 for the text, under the 88 it needs.
  for (float width : {600.0f, 260.0f, 120.0f}) {
    const auto narrow = [&](Ui& root) {
      root.scope([&](Ui& s) {
        s.set_max_width(width);
        ui(s);
      });
    };
    h.frames(2, narrow);
    const auto* retry = h.last().access_labelled("Retry");
    const auto* dismiss = h.last().access_labelled("Dismiss");
    ASSERT_NE(retry, nullptr) << width;
    ASSERT_NE(dismiss, nullptr) << width;
    const auto* message = h.last().access_labelled("Could not open the file");
    ASSERT_NE(message, nullptr);
    if (width == 600.0f) {
      EXPECT_NEAR(retry->rect.center().y, dismiss->rect.center().y, 1.0f);  // one row
    } else {
      EXPECT_GT(retry->rect.min.y, message->rect.max.y);  // the action on a row of its own
    }
    const Vec2 retry_at = retry->rect.center(), dismiss_at = dismiss->rect.center();
    h.click(retry_at).frame(narrow);
    // r holds the last draw only, so each flag is checked before the next frame runs.
    EXPECT_TRUE(r.action);
    h.click(dismiss_at).frame(narrow);
    EXPECT_TRUE(r.dismissed);
  }
}

TEST(AboutDialog, LinksOpenOnlyWebAddresses) {
  // Only http and https pass, and a space or line break refuses the address. Text with a leading
  // dash could be read as an option by a program that opens links.
  for (const auto& [url, ok] : {std::pair{"https://www.ostrel-software.com/privacy", true}, {"http://x.example/a", true},
                                {"file:///etc/passwd", false}, {"https://x.example/a b", false},
                                {"https://x.example/\n--help", false}, {"--new-window", false}, {"", false}}) {
    EXPECT_EQ(is_openable_url(url), ok) << url;
  }
  Harness h;
  AboutDialog d = AboutDialog::make("tolvane", "Tolvane", "1.2.0", "");
  d.privacy = "https://example.org/privacy";
  const auto ui = [&](Ui& root) { d.show(root.ctx()); };
  h.frames(30, ui);
  const Vec2 link = h.last().access_labelled("Privacy Policy")->rect.center();
  const FrameRecord& f = h.click(link).frame(ui);
  // Opening a link is a request in the frame's output, so the test can compare it, and exactly one
  // is expected per click.
  EXPECT_EQ(f.output.open_urls, (std::vector<std::string>{"https://example.org/privacy"}));
}
