/*
 * Tests the update dialog in two setups: by itself, drawn from a state the test passes in, and
 * under its driver, with fake services and a shared record behind it. The first setup checks what
 * a state paints and which actions a click returns, without carrying them out. The second lets the
 * driver act on those results, so its checks read the record as well as the painted frame. In
 * both, input takes effect through a later frame, so a test clicks, draws again and then looks.
 * The plain text and fraction helpers are checked directly.
 */
#include <algorithm>
#include <limits>

#include "fake_updates.hpp"
#include "update_kit/update_dialog.hpp"
#include "wenlo_kit/i18n/language.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"

using namespace update_kit_test;
using wenlo_kit::WidgetRole;
using wenlo_kit_testing::FrameRecord;
using wenlo_kit_testing::Harness;

namespace {

// Reduced motion: the dialog stands still from its first frame.
constexpr wenlo_kit::ThemeKey kStill =
    wenlo_kit::make_theme_key(wenlo_kit::KitAccent::Blue, wenlo_kit::ThemePreference::Dark, true, true);

const std::filesystem::path kInstaller = "/cache/tolvane-0.1.13-linux-x64.AppImage";

// The size is set here so that the expected texts can be exact: 12'300'000 bytes is painted as
// "12.3 MB".
Download offered() {
  Download d = release("0.1.13");
  d.size = 12'300'000;
  return d;
}

// Keeps the order in which the frame recorded its texts. The state table depends on that order to
// split header, body and footer.
std::vector<std::string> painted_texts(const FrameRecord& f) {
  std::vector<std::string> out;
  for (const auto* t : f.shapes<wenlo_kit::TextShape>()) out.push_back(t->layout->text);
  return out;
}

// Matches a whole text, not a part of one, so looking for "v0.1.12" does not find a longer line
// that contains it.
bool painted(const FrameRecord& f, std::string_view text) {
  const auto all = painted_texts(f);
  return std::find(all.begin(), all.end(), text) != all.end();
}

// A widget without a label adds an empty string instead of being skipped, so an unlabelled button
// makes a list comparison fail rather than go unnoticed.
std::vector<std::string> labels_with_role(const FrameRecord& f, WidgetRole role) {
  std::vector<std::string> out;
  for (const auto* r : f.access_with_role(role)) out.push_back(r->info.label.value_or(""));
  return out;
}

// The dialog alone, drawn from a snapshot the test holds.
struct Dialog {
  Dialog() { wenlo_kit::theme::apply_key(kStill, h.ctx()); }

  // A frame of the dialog; one that has not been shown before is first sized in a frame that
  // paints nothing.
  const FrameRecord& frame(const UpdateState& state, bool automatic = true,
                           wenlo_kit::CatalogLanguage language = wenlo_kit::CatalogLanguage::English) {
    // The frame count is worked out before the callback sets the flag: the first call draws two
    // frames, later calls one. Each draw overwrites the result, so what remains belongs to the
    // last frame, and anything reported earlier is gone.
    return h.frames(shown ? 1 : 2, [&](wenlo_kit::Ui& ui) {
      shown = true;
      result = update_modal(ui, UpdateDialogView{state, "0.1.12", automatic}, update_texts(language));
    });
  }
  // Shows the state, then clicks the last widget of the role labelled so (the footer's close
  // button rather than the header's).
  UpdateDialogResult click(const UpdateState& state, WidgetRole role, std::string_view label, bool automatic = true) {
    const FrameRecord& f = frame(state, automatic);
    const wenlo_kit::AccessRecord* target = nullptr;
    for (const auto* r : f.access_with_role(role)) {
      // There is no break, so a later match replaces an earlier one. For "Close" this passes over
      // the header's button and ends on the footer's.
      if (r->info.label == label) target = r;
    }
    EXPECT_NE(target, nullptr) << label;
    // EXPECT_NE records the failure but does not stop the function, so this return keeps the null
    // pointer from being used below.
    if (target == nullptr) return {};
    h.click(target->rect.center());
    // The click reaches the result only when the dialog is drawn again. The same state and switch
    // value are passed, so any change in the result comes from the click.
    frame(state, automatic);
    return result;
  }

  Harness h;
  UpdateDialogResult result;
  bool shown = false;
};

// The driver with the real dialog over the fakes, checked just now so no check starts.
struct DialogWindow {
  explicit DialogWindow(std::shared_ptr<FakeWorld> w = std::make_shared<FakeWorld>()) : world(std::move(w)) {
    // Automatic checking is on but the last check is at the fake's present time, so a whole day
    // remains before the next one. The preferences must be in place before the first frame, which
    // is when the record is set up from them.
    world->file = Prefs{true, kNow, std::nullopt};
    wenlo_kit::theme::apply_key(kStill, h.ctx());
    set_update_services(h.ctx(), kProduct, fake_services(world));
  }
  const FrameRecord& frame() {
    return h.frame([&](wenlo_kit::Ui& ui) { update_dialog_ui(ui, kProduct, "0.1.12"); });
  }
  // Opens the dialog in this state and runs the frame that sizes it.
  void open(UpdateState state) {
    // The record does not exist until the driver has run once. Without this frame the lookup below
    // would have nothing to return.
    frame();
    {
      auto r = find_update_record(h.ctx(), kProduct);
      // The inner block ends the lock before the next frame, so the driver does not run while this
      // thread still holds the record's mutex.
      std::lock_guard lock(r->mutex);
      r->state = std::move(state);
      r->dialog_open = true;
    }
    frame();
  }
  // Needs an earlier driver frame, because the lookup result is dereferenced without a check. The
  // reference is good for as long as the window keeps its record, and callers take the mutex
  // themselves.
  UpdateShared& record() { return *find_update_record(h.ctx(), kProduct); }
  bool dialog_open() {
    std::lock_guard lock(record().mutex);
    return record().dialog_open;
  }
  // Gives the position of the held alternative in the state variant, to be compared with tag_of.
  // It tells which state is held, not the data inside it.
  std::size_t state_tag() {
    std::lock_guard lock(record().mutex);
    return record().state.index();
  }

  std::shared_ptr<FakeWorld> world;
  Harness h;
};

// Each row gets a fresh dialog, so no row depends on what an earlier one left behind. Whole lists
// are compared in order, so an extra button or text fails the test just as a missing one does.
TEST(UpdateDialog, EachStateShowsItsSectionAndOffersOnlyTheStepThatFits) {
  const std::string error = "Another instance is downloading this update.";
  struct Case {
    const char* name;
    UpdateState state;
    std::vector<std::string> buttons;  // after the header's close button
    std::vector<std::string> texts;    // painted between the header and the footer
  };
  const std::vector<Case> cases = {
      {"idle", state::Idle{}, {"Check for updates", "Close"}, {"Automatically check for updates"}},
      {"checking", state::Checking{}, {"Close"}, {"Checking…", "Automatically check for updates"}},
      {"up to date", state::UpToDate{}, {"Check for updates", "Close"},
       {"You are up to date", "v0.1.12", "Automatically check for updates"}},
      {"available", state::Available{offered()}, {"Download update", "Close"},
       {"New version", "12.3 MB", "v0.1.12", "v0.1.13", "Automatically check for updates"}},
      {"downloading", state::Downloading{4'200'000, 12'300'000}, {"Close"},
       {"4.2 / 12.3 MB", "Downloading", "Automatically check for updates"}},
      {"downloaded", state::Downloaded{offered(), kInstaller, std::nullopt},
       {"Show downloaded installer", "Install update", "Close"},
       {"New version", "v0.1.13", "12.3 MB", "Automatically check for updates"}},
      {"downloaded after a failed hand-off", state::Downloaded{offered(), kInstaller, error},
       {"Show downloaded installer", "Install update", "Close"},
       {"Update did not complete", error, "New version", "v0.1.13", "12.3 MB", "Automatically check for updates"}},
      {"installing", state::Installing{}, {"Close"}, {"Preparing installation…", "Automatically check for updates"}},
      {"ready", state::Ready{}, {"Close"},
       {"Update ready. Save your work, quit the app normally, then reopen it.", "Automatically check for updates"}},
      {"failed", state::Failed{error}, {"Check for updates", "Close"},
       {"Update did not complete", error, "Automatically check for updates"}},
      {"incomplete", state::Incomplete{}, {"Check for updates", "Close"},
       {"Update did not complete", "Automatically check for updates"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dialog d;
    const FrameRecord& f = d.frame(c.state);
    // The header's close button comes first in the access records, ahead of the footer's buttons.
    // A state with just "Close" in its row therefore expects "Close" twice.
    std::vector<std::string> buttons = {"Close"};
    buttons.insert(buttons.end(), c.buttons.begin(), c.buttons.end());
    EXPECT_EQ(labels_with_role(f, WidgetRole::Button), buttons);
    std::vector<std::string> texts = painted_texts(f);
    // The title and version are read by index and the body starts two texts in, so a shorter list
    // has to stop the test here.
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[0], "Software Update");
    EXPECT_EQ(texts[1], "v0.1.12");
    // Body texts follow the header; the footer's button labels close the list.
    std::vector<std::string> body(texts.begin() + 2, texts.end() - static_cast<std::ptrdiff_t>(c.buttons.size()));
    // For the idle row five texts are painted: title, version, switch label and two button labels.
    // Dropping two at the front and two at the back leaves the switch label. The header's close
    // button adds no text to the list.
    EXPECT_EQ(body, c.texts);
    // Drawing a state must not report anything by itself, otherwise the driver would act without a
    // click.
    EXPECT_TRUE(d.result.actions.empty());
    EXPECT_FALSE(d.result.closed);
  }
}

TEST(UpdateDialog, ButtonsRecordTheirActions) {
  struct Case {
    const char* name;
    UpdateState state;
    std::string label;
    std::vector<UpdateAction> actions;
    bool closed;
  };
  // The download, install and reveal actions carry the release or path from the state shown, so
  // the comparison also proves that the right data was handed on. Closing during a download yields
  // no action: it is reported through the closed flag alone and asks for no cancellation.
  const std::vector<Case> cases = {
      {"check", state::Failed{"x"}, "Check for updates", {action::CheckNow{}}, false},
      {"download", state::Available{offered()}, "Download update", {action::Download{offered()}}, false},
      {"install", state::Downloaded{offered(), kInstaller, std::nullopt}, "Install update",
       {action::Install{offered(), kInstaller}}, false},
      {"reveal", state::Downloaded{offered(), kInstaller, std::nullopt}, "Show downloaded installer",
       {action::RevealInstaller{kInstaller}}, false},
      {"close while downloading", state::Downloading{1, 2}, "Close", {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dialog d;
    const UpdateDialogResult r = d.click(c.state, WidgetRole::Button, c.label);
    EXPECT_EQ(r.actions, c.actions);
    EXPECT_EQ(r.closed, c.closed);
  }
}

TEST(UpdateDialog, TheSwitchRecordsTheOppositeOfWhatItShows) {
  for (bool automatic : {true, false}) {
    SCOPED_TRACE(automatic);
    Dialog d;
    // The dialog keeps no switch position of its own. Drawn with true it must ask for false, and
    // drawn with false for true, while the caller decides whether the change takes hold.
    const UpdateDialogResult r = d.click(state::Idle{}, WidgetRole::Checkbox, "Automatically check for updates", automatic);
    EXPECT_EQ(r.actions, (std::vector<UpdateAction>{action::SetAutomatic{!automatic}}));
    EXPECT_FALSE(r.closed);
  }
}

TEST(UpdateDialog, SizesReadAsDecimalMegabytesWithOneDecimal) {
  struct Case {
    std::uint64_t bytes;
    const char* text;
  };
  // A megabyte is 1'000'000 bytes here, so 1'048'576 reads as 1.0. Halves round up: 49'999 bytes
  // gives 0.0 and 50'000 gives 0.1. The largest value guards against overflow, since adding half a
  // step to it before dividing would wrap round to a tiny number.
  for (const Case& c : std::vector<Case>{{12'300'000, "12.3 MB"},
                                         {1'048'576, "1.0 MB"},
                                         {999'999, "1.0 MB"},
                                         {49'999, "0.0 MB"},
                                         {50'000, "0.1 MB"},
                                         {0, "0.0 MB"},
                                         {std::numeric_limits<std::uint64_t>::max(), "18446744073709.6 MB"}}) {
    EXPECT_EQ(update_size_text(c.bytes), c.text) << c.bytes;
  }
  EXPECT_EQ(update_progress_text(4'200'000, 12'300'000), "4.2 / 12.3 MB");
  // 4.2 / 12.3 is about 0.34146, within the tolerance of 0.3415. The next two lines fix the edges:
  // a total of zero gives 0 instead of a division by zero, and 20 of 10 is held at 1.
  EXPECT_NEAR(update_download_fraction(4'200'000, 12'300'000), 0.3415f, 1e-4);
  EXPECT_EQ(update_download_fraction(5, 0), 0.0f);
  EXPECT_EQ(update_download_fraction(20, 10), 1.0f);
}

TEST(UpdateDialog, TheDownloadBarShowsTheShareDoneAndAnEmptyBarWithoutATotal) {
  struct Case {
    state::Downloading state;
    double percent;  // the record gives the rounded percentage of the share done
    const char* text;
  };
  // A share of 0.34146 is recorded as 34. With 5 bytes received and no known total the bar stays
  // at 0, and both amounts round to 0.0 in the text.
  for (const Case& c : std::vector<Case>{{{4'200'000, 12'300'000}, 34.0, "4.2 / 12.3 MB"},
                                         {{5, 0}, 0.0, "0.0 / 0.0 MB"}}) {
    SCOPED_TRACE(c.text);
    Dialog d;
    const FrameRecord& f = d.frame(c.state);
    const auto bars = f.access_with_role(WidgetRole::ProgressIndicator);
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0]->info.label, "Downloading");
    ASSERT_TRUE(bars[0]->info.value.has_value());
    EXPECT_EQ(*bars[0]->info.value, c.percent);
    EXPECT_TRUE(painted(f, c.text));
  }
}

TEST(UpdateDialog, FooterButtonsNeverOverlapInAnyLanguage) {
  for (std::size_t i = 0; i < wenlo_kit::kCatalogLanguageCount; ++i) {
    const auto language = static_cast<wenlo_kit::CatalogLanguage>(i);
    SCOPED_TRACE(std::string(wenlo_kit::language_tag(language)));
    Dialog d;
    // This state has the fullest footer, with three buttons side by side, so it is the one where
    // long translations are most likely to collide.
    const UpdateState state = state::Downloaded{offered(), kInstaller, std::nullopt};
    const FrameRecord& f = d.frame(state, true, language);
    const auto buttons = f.access_with_role(WidgetRole::Button);
    ASSERT_EQ(buttons.size(), 4u);  // the header's close button and the footer's three
    // The 420 px dialog centred on the 1280 px screen.
    const float left = 640.0f - 210.0f, right = 640.0f + 210.0f;
    // Starts at 1 to leave out the header's close button. Each remaining pair is compared once,
    // and each button must also stay between x = 430 and x = 850, the dialog's edges.
    for (std::size_t a = 1; a < buttons.size(); ++a) {
      for (std::size_t b = a + 1; b < buttons.size(); ++b) {
        EXPECT_FALSE(buttons[a]->rect.intersects(buttons[b]->rect))
            << *buttons[a]->info.label << " / " << *buttons[b]->info.label;
      }
      EXPECT_GE(buttons[a]->rect.min.x, left) << *buttons[a]->info.label;
      EXPECT_LE(buttons[a]->rect.max.x, right) << *buttons[a]->info.label;
    }
  }
}

TEST(UpdateDialog, FollowsTheWindowLanguage) {
  DialogWindow w;
  // The driver is given no language, so it has to take it from the window's context. It is set
  // before the dialog is first drawn.
  wenlo_kit::i18n::window::set_language(w.h.ctx(), wenlo_kit::CatalogLanguage::German);
  w.open(state::Idle{});
  const FrameRecord& f = w.frame();
  EXPECT_TRUE(painted(f, "Softwareupdate"));
  EXPECT_EQ(labels_with_role(f, WidgetRole::Button),
            (std::vector<std::string>{"Schließen", "Nach Updates suchen", "Schließen"}));
}

TEST(UpdateDialog, EscapeTheScrimAndTheCloseButtonAllCloseAndLeaveTheState) {
  for (const char* how : {"escape", "scrim", "close button"}) {
    SCOPED_TRACE(how);
    DialogWindow w;
    w.open(state::Available{offered()});
    w.frame();
    const FrameRecord& shown = w.frame();
    ASSERT_TRUE(painted(shown, "Download update"));
    // The three ways out must end alike. The point (5, 5) is far left of the dialog's edge at x =
    // 430, so it lands on the scrim, and the last button in the list is the footer's "Close".
    if (std::string_view(how) == "escape") {
      w.h.tap(wenlo_kit::Key::Escape);
    } else if (std::string_view(how) == "scrim") {
      w.h.click({5.0f, 5.0f});
    } else {
      w.h.click(shown.access_with_role(WidgetRole::Button).back()->rect.center());
    }
    w.frame();
    EXPECT_FALSE(w.dialog_open());
    // Closing hides the dialog but keeps the offered release in the record.
    EXPECT_EQ(w.state_tag(), tag_of<state::Available>());
    EXPECT_FALSE(painted(w.frame(), "Download update"));
  }
}

TEST(UpdateDialog, ASwitchThatCannotBeSavedShowsTheFailureAndItsOldPosition) {
  DialogWindow w;
  w.world->prefs_error = "The update settings could not be saved: disk full (os error 28)";
  w.open(state::Idle{});
  // Gives null unless there is exactly one checkbox, so a missing or doubled switch fails at the
  // null check instead of the wrong one being clicked.
  const auto switch_of = [](const FrameRecord& f) {
    const auto found = f.access_with_role(WidgetRole::Checkbox);
    return found.size() == 1 ? found[0] : nullptr;
  };
  const auto* toggle = switch_of(w.frame());
  ASSERT_NE(toggle, nullptr);
  EXPECT_EQ(toggle->info.selected, true);
  w.h.click(toggle->rect.center());
  // This frame takes the click, tries to save and puts the failure in the record. The painted
  // result is read from the following frame, which starts out from the new state.
  w.frame();
  EXPECT_EQ(w.state_tag(), tag_of<state::Failed>());
  const FrameRecord& next = w.frame();
  EXPECT_TRUE(painted(next, "Update did not complete"));
  EXPECT_TRUE(painted(next, *w.world->prefs_error));
  const auto* after = switch_of(next);
  ASSERT_NE(after, nullptr);
  // The switch still reads as on because the failed save left the window's preferences unchanged.
  EXPECT_EQ(after->info.selected, true);
}

TEST(UpdateDialog, TheHelpMenuRowAppearsOnceTheDriverRanAndOpensTheDialog) {
  DialogWindow w;
  bool clicked = false;
  const auto menu = [&](wenlo_kit::Ui& ui) { clicked = update_menu_entry(ui, kProduct); };
  // The menu alone does not create the record, so no row is listed until the driver has run in
  // this window.
  EXPECT_EQ(w.h.frame(menu).access_labelled("Software Update"), nullptr);
  w.frame();
  const FrameRecord& listed = w.h.frame(menu);
  const auto* row = listed.access_labelled("Software Update");
  ASSERT_NE(row, nullptr);
  EXPECT_FALSE(clicked);
  EXPECT_FALSE(w.dialog_open());
  w.h.click(row->rect.center());
  // Only the menu is drawn in this frame, so it is the menu entry itself that reports the click
  // and marks the dialog open. The driver draws the dialog afterwards.
  w.h.frame(menu);
  EXPECT_TRUE(clicked);
  EXPECT_TRUE(w.dialog_open());
  w.frame();  // sizes the dialog
  EXPECT_TRUE(painted(w.frame(), "Automatically check for updates"));
}

}  // namespace
