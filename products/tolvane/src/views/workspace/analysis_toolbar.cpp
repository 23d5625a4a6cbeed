/*
 * Draws the analysis part of the toolbar: the options popup, quantize button and grid choice in
 * one group, the separation toggle and transcribe button in the other. Project and options are
 * only read here. A widget edits a local copy, and a change is pushed as an action, so the copy
 * starts again from the project's value in the next frame. A running job blocks quantizing and
 * transcribing but not the option controls.
 */
#include <vector>

#include "toolbar_widgets.hpp"

#include "tolvane_app_core/list_builders.hpp"
#include "tolvane_app_core/project_accessors.hpp"
#include "tolvane_engine/domain/score_edits.hpp"
#include "tolvane_views/texts.hpp"
#include "tolvane_views/workspace/toolbar.hpp"
#include "wenlo_kit/components/action_strip.hpp"
#include "wenlo_kit/components/button.hpp"
#include "wenlo_kit/components/select.hpp"
#include "wenlo_kit/components/slider.hpp"
#include "wenlo_kit/components/toggle.hpp"
#include "wenlo_kit/components/tooltip.hpp"
#include "wenlo_kit/menu/popup.hpp"

namespace tolvane_views::toolbar {
namespace {

using namespace wenlo_kit;
namespace a = tolvane_app_core::ui_action;
using tolvane_app_core::push_ui_action;
using tolvane_engine::AnalysisOptions;
using tolvane_engine::ProjectState;

constexpr IconCode kOptionsIcon = icon::kGear;
constexpr IconCode kQuantizeIcon = icon::kFaders;
constexpr IconCode kTranscribeIcon = icon::kSparkle;
constexpr float kPopoverWidth = 236.0f;

// The job's label doubles as the running flag: no label means no job.
bool job_running(const tolvane_app_core::ViewModel& view) { return view.job_label.has_value(); }

void auto_separate_row(Ui& row, float spacing, bool on, std::string_view label, std::uint8_t language,
                       tolvane_app_core::ActionList& actions) {
  row.style_mut().spacing.item_spacing.x = spacing;
  // The toggle needs something it can write to, and the option itself is read-only here. The
  // flipped copy travels in the action.
  bool value = on;
  const Response r = toggle::show(Toggle{label, value, ControlSize::Small, true}, row);
  show_hover_tooltip(row, r, app_text(language, "dock.auto_separate"));
  if (r.changed()) push_ui_action(actions, a::SetAutoSeparate{value});
}

void dock_analysis_popovers(Ui& ui, const AnalysisOptions& options, bool is_chinese, std::uint8_t language,
                            tolvane_app_core::ActionList& actions) {
  // A fixed width keeps the popup from resizing with the length of the translated labels;
  // quantize_toolbar relies on the same constant when it places the popup.
  ui.set_width(kPopoverWidth);
  ui.style_mut().spacing.item_spacing.y = 10.0f;
  bool separate = options.auto_separate;
  const std::string_view separate_label = is_chinese ? "转谱前自动分离鼓轨" : "Separate drums before transcribing";
  if (toggle::show(Toggle{separate_label, separate, ControlSize::Small, true}, ui).changed()) {
    push_ui_action(actions, a::SetAutoSeparate{separate});
  }
  // As with the toggle, the slider moves a copy. Each frame in which the value changes pushes an
  // action, so a single drag can push several.
  float sensitivity = options.sensitivity;
  if (slider::show(Slider{.default_value = 0.55f,
                          .id_source = "tv-pop-sens",
                          .value = sensitivity,
                          .label = app_text(language, "dock.sensitivity"),
                          .decimals = 2,
                          .min = 0.1f,
                          .max = 1.0f},
                   ui)
          .changed()) {
    push_ui_action(actions, a::SetSensitivity{sensitivity});
  }
  float strength = options.quantize_strength;
  if (slider::show(Slider{.default_value = 0.75f,
                          .id_source = "tv-pop-qstr",
                          .value = strength,
                          .label = app_text(language, "dock.strength"),
                          .decimals = 2,
                          .min = 0.0f,
                          .max = 1.0f},
                   ui)
          .changed()) {
    push_ui_action(actions, a::SetQuantizeStrength{strength});
  }
}

}  // namespace

void quantize_toolbar(Ui& ui, const tolvane_app_core::ViewModel& view, const StripFlags& flags,
                      tolvane_app_core::ActionList& actions) {
  const ProjectState& project = *view.project;
  const AnalysisOptions& options = project.analysis_options;

  const Response anchor = strip_icon_button(
      ui, flags.chinese ? "AI 检测灵敏度与量化强度" : "AI Sensitivity & Quantize Strength", kOptionsIcon);
  const WidgetId popup_id = ui.make_id("tv-tb-analysis");
  if (anchor.clicked()) popup::toggle(ui.ctx(), popup_id);
  // The constant is the width of the content alone. The popup frame's left and right margins are
  // added, or the content would be wider than the space inside.
  const float popup_width = kPopoverWidth + Frame::popup(ui.style()).inner_margin.sum().x;
  popup::below_widget(ui, popup_id, anchor, ui.style_ref(), popup_width, [&](Ui& inner) {
    dock_analysis_popovers(inner, options, flags.chinese, view.language, actions);
  });

  // Quantizing needs a score to work on, and must wait while a job is running.
  const bool can_quantize = project.score.has_value() && !job_running(view);
  const std::string_view quantize = app_text(view.language, "tb.quantize");
  // Both branches fill q, so the click is handled once below for the icon and the full button
  // alike.
  Response q;
  if (flags.compact) {
    q = strip_icon_button(ui, quantize, kQuantizeIcon, false, can_quantize);
  } else {
    Button b = Button::secondary(quantize);
    b.size = ControlSize::Large;
    q = enabled_if(ui, can_quantize, [&] { return b.show(ui); });
  }
  if (q.clicked()) push_ui_action(actions, a::QuantizeScore{});

  const auto grid_list = tolvane_app_core::grid_options(tolvane_app_core::kGrids);
  std::vector<SelectOption> grids;
  grids.reserve(grid_list.size());
  for (const auto& o : grid_list) grids.push_back(SelectOption{o.detail, o.label, kNoIcon, o.enabled});
  // The select works with positions in kGrids, while the options carry a grid index, so the index
  // is translated first. The list shown is built from the same table, which is what lets the
  // chosen position be looked up in kGrids again afterwards. Reordering or filtering the list
  // alone would make the select push the wrong grid.
  std::size_t grid = tolvane_app_core::grid_table_index(tolvane_app_core::grid_index(options));
  Select select;
  select.id_source = "tv-tb-grid";
  select.with_width(70.0f);
  select.size = ControlSize::Large;
  if (select.show(ui, grid, grids).changed()) push_ui_action(actions, a::SetGrid{tolvane_app_core::kGrids[grid]});
}

void dock_transcribe_buttons(Ui& ui, const tolvane_app_core::ViewModel& view, const StripFlags& flags,
                             tolvane_app_core::ActionList& actions) {
  const ProjectState& project = *view.project;
  const bool has_audio = project.audio_metadata.has_value();
  std::string_view label;
  if (flags.compact) {
    label = flags.chinese ? "转谱" : "Transcribe";
  } else {
    // "Retranscribe" needs both audio and a score. A score without audio keeps the plain label,
    // since there is nothing yet to run again.
    label = app_text(view.language, has_audio && project.score ? "dock.retranscribe" : "dock.transcribe");
  }
  // Laid out right to left: the pill first, the button to its left.
  if (!flags.compact) {
    StripSettings pill;
    pill.spacing = 6.0f;
    pill.left_margin = 7;
    pill.right_margin = 6;
    pill.size = ControlSize::Large;
    const std::string_view separate = flags.chinese ? "分离鼓轨" : "Separate";
    action_strip::show(
        [&](Ui& row, float, const StripSettings& s) {
          // Reads the same option as the toggle in the popup and pushes the same action, so the
          // two agree once the action has been applied.
          auto_separate_row(row, s.spacing, project.analysis_options.auto_separate, separate, view.language, actions);
        },
        pill, ui);
  }
  // The button stands out as the primary one only while no document is open; afterwards it steps
  // back to the secondary style.
  Button transcribe = flags.has_document ? Button::secondary(label) : Button::primary(label);
  transcribe.leading_icon = kTranscribeIcon;
  transcribe.size = ControlSize::Large;
  if (enabled_if(ui, !job_running(view), [&] { return transcribe.show(ui); }).clicked()) {
    // Without audio the button stays enabled and asks for a file instead. That click does not
    // start a transcription.
    if (has_audio) {
      push_ui_action(actions, a::Transcribe{});
    } else {
      push_ui_action(actions, a::OpenAudio{false});
    }
  }
}

}  // namespace tolvane_views::toolbar
