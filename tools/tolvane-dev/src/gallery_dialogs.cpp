// Gallery page "dialogs": one kit dialog over a stand-in workspace, chosen by --state, under the
// theme --theme chooses. kit-gallery --out writes one picture per state.
#include <array>
#include <string>

#include "gallery.hpp"
#include "wenlo_kit/dialogs/about/about_dialog.hpp"
#include "wenlo_kit/dialogs/callout/callout.hpp"
#include "wenlo_kit/dialogs/decision/decision_dialog.hpp"
#include "wenlo_kit/dialogs/progress/progress_dialog.hpp"
#include "wenlo_kit/dialogs/shortcuts/shortcuts_dialog.hpp"
#include "wenlo_kit/dialogs/startup/startup_dialog.hpp"
#include "wenlo_kit/fonts/fonts.hpp"
#include "wenlo_kit/memory/dialog_state.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"

namespace {

using namespace wenlo_kit;

// Paints a header bar and six empty lanes as a backdrop. It uses the painter alone and adds no
// widgets, so nothing here competes with the dialog for input.
void workspace(Ui& ui, const Theme& t) {
  Painter p = ui.painter();
  const Rect screen = ui.max_rect();
  p.rect_filled(screen, CornerRadius{}, t.bg);
  p.rect_filled(Rect::from_min_size(screen.min, {screen.width(), 40}), CornerRadius{}, t.bg_raised);
  p.text({20, 12}, Align2::left_top(), "Tolvane", {14, FontFamily::Emphasis}, t.text);
  for (int i = 0; i < 6; ++i) {
    // Lanes are 34 high at a pitch of 44, which leaves 10 between them; the last one starts at 290
    // and ends at 324.
    const Rect lane = Rect::from_min_size({24, 70.0f + 44.0f * static_cast<float>(i)}, {screen.width() - 48, 34});
    p.rect(lane, CornerRadius::same(6), t.surface, Stroke{1, t.border}, StrokeKind::Inside);
  }
}

const std::array<StartupAction, 2> kActions{{
    {"Separate and transcribe the drums of any song", "open_song", "Transcribe a Song", 104, true},
    {"Open a .tolv project or a GM drum MIDI file", "open_project", "Open Project", 51, false},
}};
// Covers different shapes of entry: a path with spaces, a deeper path and a bare file name without
// a folder.
const std::array<std::string, 3> kRecent{"/home/demo/Music/Takes/late night groove.tolv",
                                         "/srv/sessions/2026/rehearsal-room/snare-study.mid", "funk_break.wav"};

// Shows the three stage states in running order: finished stages, the one active stage, then those
// still waiting.
const std::array<ProgressStage, 5> kStages{{{"Decode audio", StageState::Done},
                                           {"Separate the drums", StageState::Done},
                                           {"Detect hits", StageState::Active},
                                           {"Estimate tempo", StageState::Pending},
                                           {"Quantize and spell", StageState::Pending}}};

// The key texts vary on purpose: a named key, a key with a modifier, and alternatives split by " /
// ". In "Ctrl++" the plus sign is both the joiner and the key.
const std::array<ShortcutRow, 4> kTransport{{{"Space", "Play or pause"},
                                             {"Home", "Go to the start"},
                                             {"Cmd+L", "Loop the selection"},
                                             {"Ctrl++ / Ctrl+-", "Zoom in or out"}}};
const std::array<ShortcutRow, 3> kEditing{{{"Cmd+Z", "Undo"}, {"Ctrl+Shift+Z / Ctrl+Y", "Redo"},
                                           {"Del / Esc / Cmd+Z", "Delete the selected hits"}}};
// Stands after the two arrays it refers to, as objects in one file are initialised in the order of
// their definitions.
const std::array<ShortcutSection, 2> kSections{{{"Transport", kTransport, 104}, {"Editing", kEditing, 30}}};

const std::array<AboutFact, 3> kFacts{{{"Separation", "HTDemucs via ONNX Runtime", false},
                                       {"Model", "htdemucs_ft.onnx", true},
                                       {"Settings", "~/.config/ostrel-software/tolvane/settings.json", true}}};

// Draws the backdrop and then the dialog that --state names. Dialogs are built anew on each call
// and what show returns is not used, so closing one changes no state kept by this page.
void dialogs_page(Ui& ui) {
  Context& ctx = ui.ctx();
  // Fonts are registered only while the context has no font library, and before the theme and the
  // first text.
  if (ctx.fonts().library() == nullptr) {
    register_fonts(ctx);
    register_cjk_font(ctx);
  }
  const bool light = tolvane_dev::gallery_option("--theme").value_or("dark") == "light";
  // Only light or dark can be chosen on this page; the orange accent, full motion and comfortable
  // density are fixed, so pictures of the states differ by theme and dialog alone.
  const Theme t = theme::apply_key_to_ui(
      make_theme_key(KitAccent::Orange, light ? ThemePreference::Light : ThemePreference::Dark, false, true), ui);
  workspace(ui, t);
  // The startup dialog is what shows without the option.
  const std::string state = tolvane_dev::gallery_option("--state").value_or("startup");

  if (state == "startup") {
    StartupDialog d;
    d.id = WidgetId::from_string("tolvane-startup");
    d.title = "Tolvane";
    d.subtitle = "Offline drum transcription: from a song to an editable drum score.";
    d.actions = kActions;
    d.recent = kRecent;
    d.explore_label = "";
    d.clearable = true;
    // The results of the with_ calls are assigned back to d, so the version and hint are in the
    // dialog when it is shown.
    d = d.with_version("1.0.0").with_hint("Drop files anywhere on the workspace to open directly.");
    d.show(ctx);
  } else if (state == "progress") {
    ProgressDialog d;
    d.id = WidgetId::from_string("gallery-progress");
    d.title = "Transcribing “late night groove”";
    d.detail = "late night groove.wav · 3:42";
    d.status = "Finding kick, snare and cymbal hits";
    d.progress = 0.58f;
    // The list agrees with the status text above: "Detect hits" is the active stage.
    d.stages = kStages;
    d.elapsed = 83.0f;
    d.note = "About 40 s left";
    d.cancellable = true;
    d.icon = 104;
    d.show(ctx);
  } else if (state == "decision") {
    DecisionDialog d;
    d.kind = DecisionKind::closing("Tolvane");
    d.id = WidgetId::from_string("gallery-decision");
    d.can_save = true;
    d = d.with_detail("/home/demo/Music/Takes/late night groove.tolv");
    d.show(ctx);
  } else if (state == "about") {
    AboutDialog d = AboutDialog::make("tolvane", "Tolvane", "1.0.0", "Offline drum transcription");
    d.facts = kFacts;
    d.show_shortcuts = true;
    d.show(ctx);
  } else if (state == "shortcuts") {
    ShortcutsDialog d;
    d.id = WidgetId::from_string("tv-shortcuts-modal");
    d.sections = kSections;
    d.width = 620;
    // The search text is stored under the dialog's id, so the id must be set first and the text
    // before show. None of the seven shortcut rows contains "metronome", which leaves nothing to
    // list. It is set again on each frame.
    shortcuts::search_set(ctx, d.id, "metronome", std::nullopt);  // the empty state
    d.show(ctx);
  } else if (state == "callout") {
    UiBuilder b;
    // Starts at y 346, below the last lane of the backdrop, which ends at 324, so the callouts do
    // not cover the lanes.
    b.max_rect = Rect::from_min_size({24, 346}, {560, 400});
    Ui col(ui, b);
    {
      col.style_mut().spacing.item_spacing.y = 12;
      Callout error = Callout::make("gallery-error", "Could not open “snare-study.mid”");
      error.tone = 4;
      error.detail = "The file is not a Standard MIDI File.";
      error.dismissible = true;
      error.action_label = "Try Again";
      callout_ui(error, col);
      Callout info = Callout::make("gallery-info", "Drum transcription ready");
      info.tone = 2;
      callout_ui(info, col);
    }
  }
}

// The --state choices match the branches of dialogs_page one to one. A choice listed here without
// a branch would show the bare backdrop.
const tolvane_dev::GalleryPage kDialogs("dialogs", dialogs_page,
                                        {{"--theme", false, {"dark", "light"}},
                                         {"--state", false, {"startup", "progress", "decision", "about", "shortcuts", "callout"}}});

}  // namespace
