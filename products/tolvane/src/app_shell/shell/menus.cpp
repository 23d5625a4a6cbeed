/*
 * Draws the menu bar and its five menus. menu_bar_row() reads the model once into a Menus value
 * and passes it to one body function per menu; the bodies build the rows and push an action for
 * the row that was clicked. The zoom reset alone writes UiState directly. The shortcuts shown on
 * the rows are handled in app_keys.cpp, so a change of key or of the condition that enables it has
 * to be made in both places.
 */
#include "tolvane_app_shell/menus.hpp"

#include <array>
#include <cmath>
#include <cstdio>

#include "base_core/ascii_text.hpp"
#include "tolvane_app_core/app_settings.hpp"
#include "tolvane_app_core/list_builders.hpp"
#include "tolvane_app_core/project_accessors.hpp"
#include "tolvane_app_shell/shell_texts.hpp"
#include "tolvane_app_shell/update_product.hpp"
#include "update_kit/update_dialog.hpp"
#include "wenlo_kit/menu/menu_bar.hpp"
#include "wenlo_kit/menu/menu_button.hpp"
#include "wenlo_kit/menu/menu_host.hpp"
#include "wenlo_kit/menu/menu_style.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"

namespace tolvane_app_shell {
namespace {

using namespace wenlo_kit;
using tolvane_app_core::ActionList;
using tolvane_app_core::push_ui_action;
using tolvane_app_core::UiState;
using tolvane_app_core::ViewModel;
namespace a = tolvane_app_core::ui_action;

// Neighbouring values lie at least 0.10 apart. checked_speed() relies on that distance to match
// one entry at most.
constexpr std::array<double, 8> kSpeeds{0.5, 0.65, 0.75, 0.85, 1.0, 1.15, 1.25, 1.5};

// What every menu body is handed, read once per pass.
struct Menus {
  Texts tr;
  const ViewModel& model;
  UiState& state;
  ActionList& actions;
  // These flags decide which rows are enabled or checked. loop_enabled is true only with a project
  // and a loop region present, and playback_menu() relies on that.
  bool score_loaded;
  bool has_document;
  bool has_selection;
  bool loop_exists;
  bool loop_enabled;

  MenuItem item(std::string_view key, IconCode icon, bool enabled = true) const {
    MenuItem m = MenuItem::create(tr(key));
    m.icon = icon;
    m.enabled = enabled;
    return m;
  }
};

KeyboardShortcut command(Key key) { return {Modifiers::ctrl_command(), key}; }
KeyboardShortcut command_shift(Key key) {
  Modifiers m = Modifiers::ctrl_command();
  m.shift = true;
  return {m, key};
}
KeyboardShortcut plain(Key key) { return {Modifiers::none(), key}; }

MenuItem with_shortcut(MenuItem m, KeyboardShortcut s) {
  m.shortcut = s;
  return m;
}

void separator(Ui& ui) {
  const auto [rect, r] = ui.allocate_exact_size({ui.available_width(), 6.0f}, Sense::hover());
  // The space is taken up in any case, so the rows below do not move; only the drawing is skipped
  // when out of view. The line runs through the middle of the strip, 3 below its top.
  if (ui.is_rect_visible(rect)) {
    ui.painter().line_segment({rect.min.x, rect.center().y}, {rect.max.x, rect.center().y},
                              Stroke{1.0f, theme::of_ui(ui).border});
  }
}

// A submenu row: the kit's menu button inside the menu, running `rows` in the keyboard frame.
template <class F>
void submenu(Ui& ui, std::string_view label, F&& rows) {
  menu::menu_button(ui, label, [&](Ui& m, const MenuIds& ids) { menu::keyboard_body(m, ids, rows); });
}

void recent_files_menu(Ui& ui, const Menus& c) {
  if (c.model.recent_files.empty()) {
    // A disabled row takes the place of an empty list. It is shown without a click test, as there
    // is nothing to open.
    c.item("menu.recent_empty", icon::kClock, false).show(ui);
    return;
  }
  for (const std::string& path : c.model.recent_files) {
    // The label holds only the file name while the action gets the full path, so files of the same
    // name in different folders look alike here but open their own path.
    MenuItem m = MenuItem::create(recent_file_label(path));
    m.icon = recent_file_icon(path);
    if (menu_item_clicked(ui, m)) push_ui_action(c.actions, a::OpenPath{path});
  }
}

void file_menu(Ui& ui, const Menus& c) {
  if (menu_item_clicked(ui, with_shortcut(c.item("menu.new_blank", icon::kNewFile), command(Key::N)))) push_ui_action(c.actions, a::NewBlank{});
  if (menu_item_clicked(ui, c.item("menu.open_demo", icon::kSparkle))) push_ui_action(c.actions, a::OpenDemo{});
  separator(ui);
  if (menu_item_clicked(ui, with_shortcut(c.item("menu.open_audio", icon::kAudioFile), command(Key::O)))) {
    push_ui_action(c.actions, a::OpenAudio{false});
  }
  if (menu_item_clicked(ui, c.item("menu.open_project", icon::kFolder))) push_ui_action(c.actions, a::OpenProject{});
  submenu(ui, c.tr("menu.recent"), [&](Ui& m) { recent_files_menu(m, c); });
  separator(ui);
  if (menu_item_clicked(ui, with_shortcut(c.item("menu.save_project", icon::kSave, c.score_loaded), command(Key::S)))) {
    push_ui_action(c.actions, a::Save{});
  }
  if (menu_item_clicked(ui, with_shortcut(c.item("menu.save_project_as", icon::kNewFile, c.score_loaded), command_shift(Key::S)))) {
    push_ui_action(c.actions, a::SaveAs{});
  }
  separator(ui);
  if (menu_item_clicked(ui, with_shortcut(c.item("menu.export_pdf", icon::kExport, c.score_loaded), command(Key::E)))) {
    push_ui_action(c.actions, a::ExportPdf{});
  }
  if (menu_item_clicked(ui, c.item("menu.export_midi", icon::kMusicNotes, c.score_loaded))) push_ui_action(c.actions, a::ExportMidi{});
  separator(ui);
  if (menu_item_clicked(ui, with_shortcut(c.item("menu.quit", icon::kSignOut), command(Key::Q)))) push_ui_action(c.actions, a::Quit{});
}

void edit_menu(Ui& ui, const Menus& c) {
  // One copy of the selection serves copy, duplicate and delete, whose actions carry the ids. It
  // may be empty, in which case has_selection disables those rows.
  const tolvane_app_core::HitIds ids(c.state.selection.begin(), c.state.selection.end());
  if (menu_item_clicked(ui, with_shortcut(c.item("menu.undo", icon::kUndo, c.model.can_undo), command(Key::Z)))) push_ui_action(c.actions, a::Undo{});
  if (menu_item_clicked(ui, with_shortcut(c.item("menu.redo", icon::kRedo, c.model.can_redo), command_shift(Key::Z)))) {
    push_ui_action(c.actions, a::Redo{});
  }
  separator(ui);
  if (menu_item_clicked(ui, with_shortcut(c.item("menu.copy", icon::kDuplicate, c.has_selection), command(Key::C)))) {
    push_ui_action(c.actions, a::CopyHits{ids});
  }
  if (menu_item_clicked(ui, with_shortcut(c.item("menu.paste", icon::kClipboard, c.model.clipboard_filled && c.score_loaded), command(Key::V)))) {
    push_ui_action(c.actions, a::PasteHits{});
  }
  if (menu_item_clicked(ui, with_shortcut(c.item("menu.duplicate", icon::kDuplicate, c.has_selection), command(Key::D)))) {
    push_ui_action(c.actions, a::DuplicateHits{ids});
  }
  if (menu_item_clicked(ui, with_shortcut(c.item("menu.delete", icon::kDelete, c.has_selection), plain(Key::Delete)))) {
    push_ui_action(c.actions, a::DeleteHits{ids});
  }
  separator(ui);
  if (menu_item_clicked(ui, with_shortcut(c.item("menu.select_all", icon::kCheckMark, c.score_loaded), command(Key::A)))) {
    push_ui_action(c.actions, a::SelectAll{});
  }
  if (menu_item_clicked(ui, with_shortcut(c.item("menu.quantize", icon::kFaders, c.score_loaded), plain(Key::Q)))) {
    push_ui_action(c.actions, a::QuantizeScore{});
  }
  if (menu_item_clicked(ui, c.item("menu.tempo_meter", icon::kMetronome, c.score_loaded))) push_ui_action(c.actions, a::OpenTempoModal{});
}

void loop_menu(Ui& ui, const Menus& c) {
  MenuItem toggle = with_shortcut(c.item("menu.loop_toggle", icon::kLoop, c.has_document), plain(Key::L));
  toggle.checked = c.loop_enabled;
  if (menu_item_clicked(ui, toggle)) push_ui_action(c.actions, a::ToggleLoop{});
  if (menu_item_clicked(ui, with_shortcut(c.item("menu.loop_set_a", icon::kJumpToStart, c.has_document), plain(Key::OpenBracket)))) {
    push_ui_action(c.actions, a::SetLoopStart{});
  }
  if (menu_item_clicked(ui, with_shortcut(c.item("menu.loop_set_b", icon::kJumpToEnd, c.has_document), plain(Key::CloseBracket)))) {
    push_ui_action(c.actions, a::SetLoopEnd{});
  }
  separator(ui);
  // A loop that is switched off can still be cleared, so this asks for loop_exists, not
  // loop_enabled.
  if (menu_item_clicked(ui, c.item("menu.loop_clear", icon::kClose, c.has_document && c.loop_exists))) push_ui_action(c.actions, a::ClearLoop{});
}

void speed_menu(Ui& ui, const Menus& c) {
  // Without a project a speed of 1.0 is assumed, which checks the row at index 4.
  const auto checked = checked_speed(c.model.project != nullptr ? c.model.project->practice.speed : 1.0);
  for (std::size_t i = 0; i < kSpeeds.size(); ++i) {
    char label[16];
    std::snprintf(label, sizeof label, "%.2f\xC3\x97", kSpeeds[i]);  // a point in every language
    MenuItem m = MenuItem::create(label);
    m.icon = icon::kGauge;
    // An empty result equals no index, so a speed between the presets leaves all rows unchecked.
    m.checked = checked == i;
    if (menu_item_clicked(ui, m)) push_ui_action(c.actions, a::SetSpeed{kSpeeds[i]});
  }
}

void playback_menu(Ui& ui, const Menus& c) {
  const bool playing = c.model.project != nullptr && c.model.project->playing;
  if (menu_item_clicked(ui, with_shortcut(c.item("menu.play_pause", playing ? icon::kPause : icon::kPlay, c.has_document), plain(Key::Space)))) {
    push_ui_action(c.actions, a::TogglePlayback{});
  }
  if (menu_item_clicked(ui, c.item("menu.stop", icon::kStop, c.has_document))) push_ui_action(c.actions, a::Stop{});
  if (menu_item_clicked(ui, with_shortcut(c.item("menu.jump_start", icon::kJumpToStart, c.has_document), plain(Key::Home)))) {
    // Follows the same rule as the Home key: the start of an enabled loop, otherwise 0.
    // loop_enabled implies that the project and its loop region are present, so neither is tested
    // again.
    push_ui_action(c.actions, a::Seek{c.loop_enabled ? c.model.project->practice.loop_region->start_ms : 0});
  }
  separator(ui);
  submenu(ui, c.tr("menu.loop_sub"), [&](Ui& m) { loop_menu(m, c); });
  submenu(ui, c.tr("menu.speed_sub"), [&](Ui& m) { speed_menu(m, c); });
  // Left enabled without a project, just as the M key works without one.
  MenuItem metronome = with_shortcut(c.item("menu.metronome", icon::kMetronome), plain(Key::M));
  metronome.checked = c.model.project != nullptr && c.model.project->practice.metronome_enabled;
  if (menu_item_clicked(ui, metronome)) push_ui_action(c.actions, a::ToggleMetronome{});
}

// One checked row per value; a click records the value's action.
template <class Action, class Value, std::size_t N>
void choice_menu(Ui& ui, const Menus& c, const std::array<std::pair<std::string_view, Value>, N>& rows,
                 const std::array<IconCode, N>& icons, Value current) {
  // The two arrays share N, so a row and its icon are paired by index.
  for (std::size_t i = 0; i < N; ++i) {
    MenuItem m = c.item(rows[i].first, icons[i]);
    m.checked = current == rows[i].second;
    if (menu_item_clicked(ui, m)) push_ui_action(c.actions, Action{rows[i].second});
  }
}

void view_menu(Ui& ui, const Menus& c) {
  submenu(ui, c.tr("menu.theme_sub"), [&](Ui& m) {
    using T = tolvane_app_core::ThemePreference;
    // The template arguments are spelled out because the nested braces give the compiler nothing
    // to deduce the array size from.
    choice_menu<a::SetThemePreference, T, 3>(
        m, c, {{{"theme.system", T::System}, {"theme.dark", T::Dark}, {"theme.light", T::Light}}},
        {icon::kDesktop, icon::kDark, icon::kLight}, c.model.theme);
  });
  submenu(ui, c.tr("menu.accent_sub"), [&](Ui& m) {
    using A = tolvane_app_core::SettingsAccent;
    choice_menu<a::SetAccent, A, 4>(
        m, c, {{{"accent.orange", A::Orange}, {"accent.teal", A::Teal}, {"accent.blue", A::Blue}, {"accent.graphite", A::Graphite}}},
        {icon::kInkDrop, icon::kInkDrop, icon::kInkDrop, icon::kInkDrop}, c.model.accent);
  });
  submenu(ui, c.tr("menu.paper_sub"), [&](Ui& m) {
    using P = tolvane_app_core::PaperStyle;
    // Any style but match-theme checks Studio Ivory.
    const P paper = c.model.paper_style == P::MatchTheme ? P::MatchTheme : P::StudioIvory;
    // A click sends one of these two values, so it overwrites a style that was merely shown as
    // ivory.
    choice_menu<a::SetPaperStyle, P, 2>(m, c, {{{"paper.theme", P::MatchTheme}, {"paper.ivory", P::StudioIvory}}},
                                        {icon::kPalette, icon::kTextFile}, paper);
  });
  submenu(ui, c.tr("menu.language_sub"), [&](Ui& m) {
    const auto names =
        tolvane_app_core::language_options(tolvane_app_core::numbers_below<tolvane_app_core::kLanguageCount>());
    // The row index is used as the language number, both for the check mark and in the action, so
    // the names have to come in that order.
    for (std::size_t i = 0; i < names.size(); ++i) {
      MenuItem row = MenuItem::create(names[i].label);
      row.icon = icon::kGlobe;
      row.checked = c.model.language == i;
      if (menu_item_clicked(m, row)) push_ui_action(c.actions, a::SetLanguage{static_cast<std::uint8_t>(i)});
    }
  });
  separator(ui);
  MenuItem follow = with_shortcut(c.item("menu.auto_scroll", icon::kCrosshair), plain(Key::F));
  follow.checked = c.model.auto_scroll;
  if (menu_item_clicked(ui, follow)) push_ui_action(c.actions, a::ToggleAutoScroll{});
  if (menu_item_clicked(ui, c.item("menu.reset_zoom", icon::kZoomOut))) {
    // Written straight to the window state, with no action pushed.
    c.state.score_zoom = 1000;
    c.state.grid_zoom = 1.0f;
  }
}

void help_menu(Ui& ui, const Menus& c) {
  update_kit::update_menu_entry(ui, update_product());
  if (menu_item_clicked(ui, with_shortcut(c.item("menu.settings", icon::kGear), command(Key::Comma)))) {
    push_ui_action(c.actions, a::OpenSettings{});
  }
  separator(ui);
  if (menu_item_clicked(ui, c.item("menu.about", icon::kInformation))) push_ui_action(c.actions, a::OpenAbout{});
}

}  // namespace

// Shows the row and tells whether it was chosen. A click on a disabled row is ignored and does not
// close the menu; an accepted one closes it before the caller pushes its action. A row drawn with
// show() alone gets neither of these.
bool menu_item_clicked(Ui& ui, const MenuItem& item) {
  const Response r = item.show(ui);
  if (!r.clicked() || !item.enabled) return false;
  menu::close_menu(ui);
  return true;
}

// Cuts at the last separator of either kind: "D:\kits/take.mid" gives "take.mid". Without a
// separator the whole path is the label.
std::string recent_file_label(std::string_view path) {
  const auto slash = path.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

IconCode recent_file_icon(std::string_view path) {
  const std::string lower = base_core::ascii_lower(path);
  if (lower.ends_with(".tolv")) return icon::kCodeFile;
  if (lower.ends_with(".mid")) return icon::kMusicNotes;
  return icon::kAudioFile;
}

// The span points at a constant with static lifetime, so callers may keep it.
std::span<const double> practice_speeds() { return kSpeeds; }

std::optional<std::size_t> checked_speed(double speed) {
  for (std::size_t i = 0; i < kSpeeds.size(); ++i) {
    // A tolerance lets a speed that is slightly off still check its preset: 0.74 is 0.01 from 0.75
    // and gives index 2, while 0.80 is 0.05 from both neighbours and gives none. The tolerance has
    // to stay below half the smallest gap, or two presets could match and the lower one would win.
    if (std::abs(speed - kSpeeds[i]) < 0.015) return i;
  }
  return std::nullopt;
}

void menu_bar_row(Ui& ui, const ViewModel& model, UiState& state, ActionList& actions) {
  const auto* project = model.project;
  const bool loop_exists = project != nullptr && project->practice.loop_region.has_value();
  // Filled by position. The last five values are all bool, so they must follow the order of the
  // fields; the compiler would accept a swap.
  const Menus c{Texts(model.language),
                model,
                state,
                actions,
                project != nullptr && project->score.has_value(),
                project != nullptr && tolvane_app_core::has_document(*project),
                !state.selection.empty(),
                loop_exists,
                loop_exists && project->practice.loop_region->enabled};
  MenuConfig config;
  config.bar = true;
  config.style = menu::menu_style_change(theme::of_ui(ui));
  menu::menu_bar_row(ui, config, nullptr, [&](Ui& bar) {
    // Plain function pointers are enough, since the bodies take the same two arguments. c is a
    // local captured by reference, so the bodies must run before this function returns.
    const auto title = [&](std::string_view key, void (*body)(Ui&, const Menus&)) {
      menu::menu_button(bar, c.tr(key), [&](Ui& m, const MenuIds& ids) { menu::keyboard_body(m, ids, [&](Ui& rows) { body(rows, c); }); });
    };
    title("menu.file", file_menu);
    title("menu.edit", edit_menu);
    title("menu.playback", playback_menu);
    title("menu.view", view_menu);
    title("menu.help", help_menu);
  });
}

}  // namespace tolvane_app_shell
