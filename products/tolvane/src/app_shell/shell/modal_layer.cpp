/*
 * Draws at most one dialog per frame, picked by state.modal, or the busy overlay in its place. The
 * tempo dialog edits its draft directly in the UiState fields, and the values leave it as an
 * action only on Apply; the leave question turns its answer into an action that runs or drops the
 * parked request. A dialog closes by setting state.modal to None, so until that happens it is
 * drawn again on the next frame.
 */
#include "tolvane_app_shell/modal_layer.hpp"

#include <algorithm>
#include <cmath>

#include "base_core/numeric.hpp"
#include "tolvane_app_core/project_accessors.hpp"
#include "tolvane_app_shell/busy_overlay.hpp"
#include "tolvane_app_shell/shell_texts.hpp"
#include "tolvane_app_shell/tempo_text.hpp"
#include "wenlo_kit/components/button.hpp"
#include "wenlo_kit/components/modal.hpp"
#include "wenlo_kit/components/number_field.hpp"
#include "wenlo_kit/components/segmented_control.hpp"
#include "wenlo_kit/dialogs/decision/decision_dialog.hpp"

namespace tolvane_app_shell {
namespace {

using namespace wenlo_kit;
using tolvane_app_core::ActionList;
using tolvane_app_core::push_ui_action;
using tolvane_app_core::UiState;
using tolvane_app_core::ViewModel;
namespace a = tolvane_app_core::ui_action;

// The footer's buttons from the right end: the first drawn sits at the right.
template <class F>
void footer_row(Ui& f, F&& buttons) {
  // A row as high as its buttons: a bare right-to-left layout would centre them in the whole
  // height left in the dialog and stretch its footer down the screen.
  f.with_layout(Layout::right_to_left(Align::Center), std::forward<F>(buttons), true);
}

// The %g format drops trailing zeros, so 120.0 reads "120" and 92.5 reads "92.5". Its six
// significant digits, even with sign and exponent, fit the 16 bytes.
std::string preset_label(float bpm) {
  char text[16];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(bpm));
  return text;
}

// Where bar 1 begins, to mend a wrong first downbeat: the steps move it by a beat of the meter
// being set, and the playhead button takes the time the user stopped on.
void bar_one_row(Ui& body, const ViewModel& model, UiState& state, const Texts& tr) {
  const auto* project = model.project;
  // Without a project or a score the end is 0, and the field's upper limit below then falls back
  // to the current value.
  const float end = project != nullptr && project->score ? static_cast<float>(project->score->duration_ms) : 0.0f;
  // Milliseconds per beat: a quarter note lasts 60000 / BPM, scaled by 4 / denominator. At 120 BPM
  // in x/8 that is 500 * 4 / 8 = 250 ms. The clamp and the max keep both divisors above zero, even
  // for a zero tempo or denominator.
  const double beat = 60000.0 / std::clamp(static_cast<double>(state.tempo_bpm), 40.0, 260.0) * 4.0 /
                      std::max<double>(state.tempo_denominator, 1.0);
  body.label(std::string(tr("tempo.bar_one")), FontId::proportional(12.5f));
  body.horizontal([&](Ui& row) {
    // The upper limit is never below the current value, so a bar start already past the score's
    // end stays inside the field's range. The step is a whole number to match the zero decimals:
    // 130 BPM in x/4 gives 461.5, stepped as 462.
    NumberField field{.decimals = 0u, .id_source = "tv-tempo-bar-one", .value = state.tempo_bar_one_ms, .suffix = " ms",
                      .step = std::round(beat), .min = 0.0f, .max = std::max(end, state.tempo_bar_one_ms),
                      .width = 160.0f, .parse = parse_tempo_text};
    number_field::show(field, row);
    // The button is drawn before the null test is reached, so the row looks the same without a
    // project and a click then changes nothing.
    if (Button::ghost(tr("tempo.playhead")).show(row).clicked() && project != nullptr) {
      state.tempo_bar_one_ms = static_cast<float>(project->playback_position_ms);
    }
  });
}

// Runs on each frame the dialog is open. The draft lives in state rather than in locals, so edits
// survive from one frame to the next; cancelling pushes no action and leaves the draft fields as
// they stand.
void tempo_modal(Ui& ui, const ViewModel& model, UiState& state, ActionList& actions) {
  const Texts tr(model.language);
  Modal m;
  m.id = WidgetId::from_string("tv-tempo-modal");
  m.title = tr("tempo.title");
  m.subtitle = tr("tempo.subtitle");
  m.icon = icon::kMetronome;
  m.icon_tone = Intent::Accent;
  m.close_label = tr("common.cancel");
  m.with_width(440);
  // Set by the footer callback while modal::show runs and read after it returns, so the dialog
  // closes only once this frame's drawing is done.
  bool apply = false, cancel = false;
  const auto response = modal::show(
      ui.ctx(), m,
      [&](Ui& body) {
        body.style_mut().spacing.item_spacing.y = 10.0f;
        body.label(std::string(tr("tempo.bpm")), FontId::proportional(12.5f));
        body.horizontal([&](Ui& row) {
          NumberField field{.id_source = "tv-tempo-bpm", .value = state.tempo_bpm, .step = 1.0, .min = 40.0f, .max = 260.0f,
                            .width = 120.0f, .parse = parse_tempo_text};
          number_field::show(field, row);
          row.label("BPM");
          for (float preset : kTempoPresets) {
            const std::string label = preset_label(preset);
            // The number field in this row was drawn before the click is handled, so it shows the
            // preset from the next frame.
            if (Button::ghost(label).show(row).clicked()) state.tempo_bpm = preset;
          }
        });
        body.label(std::string(tr("tempo.meter")), FontId::proportional(12.5f));
        std::array<SegmentOption, kMeterOptions.size()> segments;
        for (std::size_t i = 0; i < kMeterOptions.size(); ++i) segments[i].label = kMeterOptions[i].label;
        // Worked out afresh each frame from the two meter fields. A meter missing from the options
        // highlights the first one, but the fields keep their values until another segment is
        // picked.
        std::size_t selected = meter_option_index(state.tempo_numerator, state.tempo_denominator);
        SegmentedControl control;
        control.id_source = "tv-tempo-meter";
        control.width(body.available_width());
        // The index is tested before it is used on kMeterOptions, and numerator and denominator
        // are written together so that the pair is always a listed meter after a pick.
        if (segmented_control::show(control, body, selected, segments).changed() && selected < kMeterOptions.size()) {
          state.tempo_numerator = kMeterOptions[selected].numerator;
          state.tempo_denominator = kMeterOptions[selected].denominator;
        }
        bar_one_row(body, model, state, tr);
      },
      [&](Ui& footer) {
        footer_row(footer, [&](Ui& row) {
          apply = Button::primary(tr("common.apply")).show(row).clicked();
          cancel = Button::ghost(tr("common.cancel")).show(row).clicked();
        });
      });
  // Apply wins if the dialog is also dismissed in the same frame. The tempo is clamped again here
  // because state can hold a value that did not come through the field. std::fmax returns its
  // other argument for NaN, so a NaN or negative bar start becomes 0 before the conversion to an
  // unsigned integer.
  if (apply) {
    // The fields are sent, whatever the highlighted meter option.
    push_ui_action(actions, a::SetTempoAndMeter{std::clamp(state.tempo_bpm, 40.0f, 260.0f), state.tempo_numerator,
                                                state.tempo_denominator,
                                                base_core::round_saturating<std::uint64_t>(
                                                    std::fmax(static_cast<double>(state.tempo_bar_one_ms), 0.0))});
    state.modal = tolvane_app_core::ModalKind::None;
  } else if (cancel || response.dismissed) {
    state.modal = tolvane_app_core::ModalKind::None;
  }
}

// The unsaved-changes question before a parked open request or quit.
void confirm_leave(Ui& ui, const ViewModel& model, UiState& state, ActionList& actions) {
  const Texts tr(model.language);
  std::string detail(model.document_name);
  // The name shown falls back in two steps: the document name, then the project's display title,
  // then a fixed title when there is no project.
  if (detail.empty()) detail = model.project != nullptr ? tolvane_app_core::display_title(*model.project) : "Untitled Groove";
  DecisionDialog d;
  d.kind = DecisionKind::custom(tr("leave.title"), tr("leave.body"));
  d.id = WidgetId::from_string("tv-confirm-leave");
  d = d.with_destructive_label(tr("leave.discard")).with_cancel_label(tr("common.cancel")).with_detail(detail);
  // Discard and KeepEditing each close the dialog and push exactly one action, which settles the
  // parked request: the first runs it, the second drops it.
  switch (d.show(ui.ctx())) {
    case DecisionOutcome::Discard:
      state.modal = tolvane_app_core::ModalKind::None;
      push_ui_action(actions, a::RunParkedRequest{});
      break;
    case DecisionOutcome::KeepEditing:
      state.modal = tolvane_app_core::ModalKind::None;
      push_ui_action(actions, a::DropParkedRequest{});
      break;
    // These outcomes leave state.modal alone, so the question stays up on the next frame.
    case DecisionOutcome::None:
    case DecisionOutcome::Save: break;
  }
}

}  // namespace

// Both numbers must match, so 3/4 and 6/8 stay distinct. A result of 0 means either the first
// option or no match, and callers cannot tell the two apart.
std::size_t meter_option_index(std::uint8_t numerator, std::uint8_t denominator) {
  for (std::size_t i = 0; i < kMeterOptions.size(); ++i) {
    if (kMeterOptions[i].numerator == numerator && kMeterOptions[i].denominator == denominator) return i;
  }
  return 0;
}

// root_view calls this after the page and the startup sheet and before the toasts, unless a hook
// replaces it.
void modal_layer(Ui& ui, const ViewModel& model, UiState& state, ActionList& actions) {
  // A running job's overlay takes the place of any modal, which shows again when it ends.
  if (model.busy != nullptr) {
    busy_overlay_show(ui, *model.busy, model, actions);
    return;
  }
  switch (state.modal) {
    case tolvane_app_core::ModalKind::Settings: settings_modal(ui, model, state, actions); break;
    case tolvane_app_core::ModalKind::About: about_modal(ui, model, state); break;
    case tolvane_app_core::ModalKind::Shortcuts: shortcuts_modal(ui, state); break;
    case tolvane_app_core::ModalKind::Tempo: tempo_modal(ui, model, state, actions); break;
    case tolvane_app_core::ModalKind::ConfirmLeave: confirm_leave(ui, model, state, actions); break;
    default: break;
  }
}

}  // namespace tolvane_app_shell
