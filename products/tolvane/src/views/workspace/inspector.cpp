/*
 * Draws one row with two modes: a groove summary with zoom and paper controls while nothing is
 * selected, and an editing bar while score events are. Each frame the selected ids are collected
 * again from the score, and the event behind the first id supplies the values shown. Edits go to
 * the action list together with the whole id list, so a change made while looking at one event is
 * requested for the entire selection. The piece, articulation and velocity controls also store the
 * chosen value in the insert fields of the UI state, which lane header auditions read.
 */
#include "tolvane_views/workspace/inspector.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "tolvane_app_core/project_accessors.hpp"
#include "tolvane_app_ui/inspector_options.hpp"
#include "tolvane_views/texts.hpp"
#include "tolvane_views/views_state.hpp"
#include "wenlo_kit/components/button.hpp"
#include "wenlo_kit/components/icon_button.hpp"
#include "wenlo_kit/components/number_field.hpp"
#include "wenlo_kit/components/select.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"
#include "wenlo_notation_kit/staff_zoom.hpp"

namespace tolvane_views::inspector {
namespace {

using namespace wenlo_kit;
namespace a = tolvane_app_core::ui_action;
using tolvane_app_core::push_ui_action;

using score_core::DrumArticulation;
using score_core::DrumKitPiece;

// The inspector's menu orders (not the lane order).
constexpr std::array<DrumKitPiece, 10> kPieceMenu{DrumKitPiece::Kick,     DrumKitPiece::Snare,   DrumKitPiece::ClosedHat,
                                                  DrumKitPiece::OpenHat,  DrumKitPiece::PedalHat, DrumKitPiece::Ride,
                                                  DrumKitPiece::Crash,    DrumKitPiece::HighTom, DrumKitPiece::MidTom,
                                                  DrumKitPiece::LowTom};
constexpr std::array<DrumArticulation, 7> kArticulationMenu{
    DrumArticulation::Normal,  DrumArticulation::Ghost,     DrumArticulation::Accent, DrumArticulation::Rimshot,
    DrumArticulation::SideStick, DrumArticulation::Bell, DrumArticulation::Choke};

// The option showing `value`; the first one when the menu lacks it.
template <class T, std::size_t N>
std::size_t menu_index(const std::array<T, N>& menu, T value) {
  // A value outside the menu shows as the first entry, a piece as Kick for example. The event
  // keeps its real value, because an action is pushed only when the select reports a change.
  const auto it = std::find(menu.begin(), menu.end(), value);
  return it == menu.end() ? 0 : static_cast<std::size_t>(it - menu.begin());
}

constexpr IconCode kCloseIcon = icon::kClose, kDeleteIcon = icon::kDelete, kDuplicateIcon = icon::kDuplicate,
                   kHearIcon = icon::kPlay, kPaperIcon = icon::kTextFile;

// The kit's number value without step buttons: dragged sideways one unit a point, or clicked
// and typed; kept within lo..hi. The changed value, if any, and whether a drag made it.
struct VelocityChange {
  std::uint8_t value;
  // Decides the undo grouping in hit_bar_ui: dragged changes can share a gesture number, others
  // cannot.
  bool dragged;
};
std::optional<VelocityChange> velocity_value(Ui& ui, std::uint8_t value, std::uint8_t lo, std::uint8_t hi,
                                            std::string_view label) {
  const Theme t = theme::of_ui(ui);
  const Rect rect = ui.allocate_space({34.0f, 20.0f});
  // The slot is reserved before the field is drawn but filled after it, so the box lies under the
  // digits while its border can still depend on the hover and focus state found by the field.
  const PainterSlot box = ui.painter().reserve();
  float v = value;
  const NumberField field{.decimals = 0u, .id_source = "tv-hitbar-velocity", .value = v, .step = 5.0,
                          .min = static_cast<float>(lo), .max = static_cast<float>(hi), .label = label};
  const Response r = number_field::value_only(field, ui, rect, FontId::monospace(11.0f));
  if (ui.is_rect_visible(rect)) {
    const bool lit = r.hovered() || r.has_focus();
    ui.painter().fill(box, {RectShape{rect, CornerRadius::same(4), t.surface, Stroke{1.0f, lit ? t.accent_strong : t.border},
                                      StrokeKind::Inside}});
  }
  // The clamp comes before the narrowing to eight bits, so the result stays within lo..hi: 99.6
  // becomes 100, and 130 with hi at 127 becomes 127.
  const auto whole = static_cast<std::uint8_t>(std::clamp(std::lround(v), static_cast<long>(lo), static_cast<long>(hi)));
  // A movement too small to reach another whole number reports nothing, so no action is pushed:
  // from 100, a field value of 100.3 rounds back to 100.
  if (!r.changed() || whole == value) return std::nullopt;
  return VelocityChange{whole, r.dragged()};
}

Response weak_label(Ui& ui, std::string text) {
  const Theme t = theme::of_ui(ui);
  return ui.label(std::move(text), FontId::proportional(11.0f), t.text_muted);
}

}  // namespace

// Each bound belongs to the softer mark: 76 is still mp and 77 is mf. Whatever lies above 114 is
// ff, and 0 falls into pp.
std::string_view dynamic_mark(std::uint8_t v) {
  if (v <= 32) return "pp";
  if (v <= 54) return "p";
  if (v <= 76) return "mp";
  if (v <= 96) return "mf";
  if (v <= 114) return "f";
  return "ff";
}

// Walks the score rather than the selection, so the ids come out in score order and a selected id
// whose event is gone is left out. The result can therefore be empty while state.selection is not;
// without a score it is empty too.
std::vector<std::string> selected_ids(const tolvane_engine::ProjectState& project,
                                      const tolvane_app_core::UiState& state) {
  std::vector<std::string> ids;
  if (!project.score || state.selection.empty()) return ids;
  for (const auto& e : project.score->events) {
    if (state.selection.count(e.id) != 0) ids.push_back(e.id);
  }
  return ids;
}

// With exactly one id, data.first must point to its event; the text is then bar and beat to one
// decimal, such as B2·3.5. For another number of ids only the count is shown, such as 3×, and
// data.first is not read.
std::string position_text(const tolvane_engine::ProjectState& project, const HitBarData& data) {
  if (data.ids.size() != 1) return std::to_string(data.ids.size()) + "×";
  const auto at = tolvane_app_core::bar_beat_at(project, data.first->timestamp_ms);
  char beat[32];
  std::snprintf(beat, sizeof beat, "%.1f", at.beat);
  return "B" + std::to_string(at.bar) + "·" + beat;
}

// Without a score a fixed text is returned and the language plays no part.
std::string summary_text(const tolvane_engine::ProjectState& project, std::uint8_t language) {
  if (!project.score) return "4/4 · 120 BPM · 8 Bars";
  const auto& s = *project.score;
  char tempo[32];
  // Rounding first sends exact halves upwards: 120.5 gives 121, where %.0f alone would print 120
  // under the usual round-half-to-even mode.
  std::snprintf(tempo, sizeof tempo, "%.0f", std::round(static_cast<double>(s.tempo_bpm)));
  return std::string(tempo) + " BPM · " + std::to_string(s.time_signature.numerator) + "/" +
         std::to_string(s.time_signature.denominator) + " · " +
         std::to_string(tolvane_app_core::charted_bar_count(project)) + " " +
         std::string(app_text(language, "insp.bars")) + " · " + std::to_string(s.events.size()) + " " +
         std::string(app_text(language, "insp.hits")) + " · " +
         std::string(tolvane_app_core::grid_label(tolvane_app_core::grid_index(project.analysis_options)));
}

// Delete and duplicate carry all the ids, while audition plays only the first event's sound.
void hit_actions(const HitBarData& d, Ui& ui) {
  ui.style_mut().spacing.item_spacing.x = 4.0f;
  const auto lang = d.view.language;
  const auto button = [&](std::string_view key, IconCode icon) {
    return icon_button::show(ui, IconButton{app_text(lang, key), icon, Intent::None, ButtonVariant::Ghost, 2, false})
        .clicked();
  };
  // Closing edits the UI state directly instead of pushing an action. The ids in d are a separate
  // list, so the rest of this frame still works on them, and the summary appears on the next one.
  if (button("common.close", kCloseIcon)) d.state.selection.clear();
  if (button("insp.delete", kDeleteIcon)) push_ui_action(d.actions, a::DeleteHits{d.ids});
  if (button("insp.duplicate", kDuplicateIcon)) push_ui_action(d.actions, a::DuplicateHits{d.ids});
  if (button("insp.audition", kHearIcon)) {
    push_ui_action(d.actions, a::Audition{d.first->velocity, d.first->piece, d.first->articulation});
  }
}

// Needs a non-null d.first, since its piece, articulation and velocity are read without a check.
// In a mixed selection the controls show that event's values only, yet a pick is sent for all of
// d.ids.
void hit_bar_ui(const HitBarData& d, Ui& ui) {
  ui.style_mut().spacing.item_spacing.x = 6.0f;
  const auto& project = *d.view.project;
  const std::string place = position_text(project, d);
  badge::show(ui, Badge{place, Intent::Accent});
  const CatalogLanguage lang = catalog_language(d.view.language);
  const auto pieces = tolvane_app_ui::inspector::piece_select_options(kPieceMenu, lang);
  // The options and the lookup after a pick use the same array, so the index must always be read
  // back through kPieceMenu.
  std::size_t piece_index = menu_index(kPieceMenu, d.first->piece);
  Select piece_select;
  piece_select.id_source = "tv-hitbar-piece";
  piece_select.size = ControlSize::Small;
  if (piece_select.with_width(114.0f).show(ui, piece_index, pieces).changed()) {
    const DrumKitPiece piece = kPieceMenu[piece_index];
    d.state.insert_piece = piece;
    push_ui_action(d.actions, a::SetHitPiece{piece, d.ids});
  }
  const auto articulations = tolvane_app_ui::inspector::articulation_select_options(kArticulationMenu, lang);
  std::size_t articulation_index = menu_index(kArticulationMenu, d.first->articulation);
  Select articulation_select;
  articulation_select.id_source = "tv-hitbar-art";
  articulation_select.size = ControlSize::Small;
  if (articulation_select.with_width(96.0f).show(ui, articulation_index, articulations).changed()) {
    const DrumArticulation articulation = kArticulationMenu[articulation_index];
    d.state.insert_articulation = articulation;
    push_ui_action(d.actions, a::SetHitArticulation{articulation, d.ids});
  }


  weak_label(ui, std::string(app_text(d.view.language, "insp.velocity")) + " " +
                     std::string(dynamic_mark(d.first->velocity)));
  ViewsState& views = views_state(d.state);
  // A primary press clears the gesture before the field is read, so the first change of a new drag
  // takes a fresh number. If last_gesture is 7, that step gets 8 and later steps of the drag keep
  // 8; a value typed afterwards gets 9.
  if (ui.ctx().input().pressed_this_frame(PointerButton::Primary)) views.inspector_gesture = 0;
  if (auto v = velocity_value(ui, d.first->velocity, 1, 127, app_text(d.view.language, "insp.velocity"))) {
    // A drag's steps undo together; a typed value is an edit of its own.
    if (views.inspector_gesture == 0 || !v->dragged) views.inspector_gesture = ++d.state.last_gesture;
    d.state.insert_velocity = v->value;
    push_ui_action(d.actions, a::SetHitVelocity{v->value, d.ids, views.inspector_gesture});
  }
  // The nudge buttons are left out when 260 points or less remain, which keeps room for the close,
  // delete, duplicate and audition icons.
  if (ui.available_width() > 260.0f) {
    // Both buttons send the same whole number of milliseconds and differ only in sign.
    const auto nudge = static_cast<std::int64_t>(d.nudge_ms);
    if (Button::ghost("◀").show(ui).clicked()) push_ui_action(d.actions, a::NudgeHits{-nudge, d.ids});
    if (Button::ghost("▶").show(ui).clicked()) push_ui_action(d.actions, a::NudgeHits{nudge, d.ids});
  }
  ui.horizontal([&](Ui& inner) { hit_actions(d, inner); });
}

// The zoom control works on score_zoom by reference, whereas the paper style goes through an
// action.
void groove_overview(Ui& ui, const tolvane_app_core::ViewModel& view, std::uint16_t& score_zoom,
                     tolvane_app_core::ActionList& actions) {
  ui.style_mut().spacing.item_spacing.x = 8.0f;
  weak_label(ui, summary_text(*view.project, view.language));
  ui.horizontal([&](Ui& inner) {
    inner.style_mut().spacing.item_spacing.x = 6.0f;
    wenlo_notation_kit::staff_zoom::staff_zoom_control(inner, score_zoom, app_text(view.language, "menu.reset_zoom"));
    using tolvane_app_core::PaperStyle;
    // Any style other than StudioIvory shows the toggle as off, and a click then picks
    // StudioIvory; clicking it while on goes to MatchTheme.
    const bool ivory = view.paper_style == PaperStyle::StudioIvory;
    Button toggle = Button::ghost(app_text(view.language, "paper.ivory"));
    toggle.leading_icon = kPaperIcon;
    toggle.selected = ivory;
    if (toggle.show(inner).clicked())
      push_ui_action(actions, a::SetPaperStyle{ivory ? PaperStyle::MatchTheme : PaperStyle::StudioIvory});
  });
}

void inspector_view(Ui& ui, const tolvane_app_core::ViewModel& view, tolvane_app_core::UiState& state,
                    tolvane_app_core::ActionList& actions) {
  const auto& project = *view.project;
  ui.horizontal([&](Ui& row) {
    row.set_min_height(26.0f);
    auto ids = selected_ids(project, state);
    // This check also covers a project without a score, so the code below may dereference
    // project.score. The return leaves only the row's lambda.
    if (ids.empty()) {
      groove_overview(row, view, state.score_zoom, actions);
      return;
    }
    const score_core::DrumScoreEvent* first = nullptr;
    // The ids were copied from these same events, so a match exists and first is set before the
    // bar is drawn.
    for (const auto& e : project.score->events) {
      if (e.id == ids.front()) first = &e;
    }
    // The ids are moved only here, after ids.front() was used for the search above.
    hit_bar_ui(HitBarData{std::move(ids), first, tolvane_app_core::nudge_step_ms(project), view, state, actions}, row);
  });
}

}  // namespace tolvane_views::inspector
