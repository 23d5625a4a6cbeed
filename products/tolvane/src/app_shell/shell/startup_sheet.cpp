/*
 * Shows the startup dialog while state.startup_shown is set and turns the user's choice into at
 * most one action for opening a song, a project, a recent path or the demo. Choices that leave the
 * dialog clear the flag, so it is not drawn on the next frame.
 */
#include "tolvane_app_shell/startup_sheet.hpp"

#include <array>

#include "tolvane_app_shell/shell_texts.hpp"
#include "wenlo_kit/dialogs/startup/startup_dialog.hpp"

namespace tolvane_app_shell {

using namespace wenlo_kit;
namespace a = tolvane_app_core::ui_action;

void startup_dialog_content(Ui& ui, const tolvane_app_core::ViewModel& model, tolvane_app_core::UiState& state,
                            tolvane_app_core::ActionList& actions) {
  if (!state.startup_shown) return;
  const Texts tr(model.language);
  // The ids come back in choice.text and are compared below, so a renamed id must change in both
  // places; an unmatched one would close the dialog without any action.
  const std::array<StartupAction, 2> choices{{
      {.detail = std::nullopt, .id = "open_song", .label = tr("start.open_song"), .icon = icon::kAudioFile, .primary = true},
      {.detail = std::nullopt, .id = "open_project", .label = tr("start.open_project"), .icon = icon::kOpenFolder, .primary = false},
  }};
  StartupDialog d;
  d.id = WidgetId::from_string("tolvane-startup");
  d.title = tr("start.title");
  d.subtitle = tr("start.subtitle");
  d.actions = choices;
  d.recent = model.recent_files;
  d.version = kVersion;
  d.hint = tr("start.hint");
  d.mark = icon::kMusicNotes;
  d.explore_label = tr("start.explore");
  d.close_label = tr("common.close");
  d.width = 588.0f;
  d.clearable = false;

  const StartupChoice choice = d.show(ui.ctx());
  using Kind = StartupChoice::Kind;
  switch (choice.kind) {
    case Kind::Action:
      state.startup_shown = false;
      if (choice.text == "open_song") {
        tolvane_app_core::push_ui_action(actions, a::OpenAudio{false});
      } else if (choice.text == "open_project") {
        tolvane_app_core::push_ui_action(actions, a::OpenProject{});
      }
      break;
    case Kind::Recent:
      state.startup_shown = false;
      // For a recent entry, choice.text holds the path to open rather than an action id.
      tolvane_app_core::push_ui_action(actions, a::OpenPath{choice.text});
      break;
    case Kind::Explore:
      state.startup_shown = false;
      tolvane_app_core::push_ui_action(actions, a::OpenDemo{});
      break;
    case Kind::Close: state.startup_shown = false; break;
    // The flag stays set here, so the dialog remains open.
    case Kind::None:
    case Kind::ClearRecent: break;
  }
}

}  // namespace tolvane_app_shell
