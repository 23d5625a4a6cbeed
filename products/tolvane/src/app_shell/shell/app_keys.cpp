/*
 * Turns the key presses of a frame into actions. handle_shortcuts() gives up while the start
 * screen, a modal window, the busy overlay or a text field is active, and otherwise hands the kit
 * three groups in order: command keys, transport keys and hit editing. A test removes the press it
 * matches from the input, so the order of the tests decides who gets a key. Results go to the
 * action list, except for the insert articulation and the selection, which are changed directly.
 */
#include "tolvane_app_shell/app_keys.hpp"

#include <algorithm>

#include "tolvane_app_core/project_accessors.hpp"
#include "wenlo_kit/input/ui_input.hpp"

namespace tolvane_app_shell::app_keys {
namespace {

using wenlo_kit::FrameInput;
using wenlo_kit::Key;
using wenlo_kit::KeyPattern;
using score_core::DrumArticulation;
namespace a = tolvane_app_core::ui_action;
using tolvane_app_core::push_ui_action;

// A press of `key` with command and shift as asked (other modifiers ignored); consumed.
bool consume(FrameInput& input, Key key, bool command, bool shift) {
  auto& events = input.events_mut();
  for (auto it = events.begin(); it != events.end(); ++it) {
    if (it->kind != wenlo_kit::Event::Kind::Key || !it->pressed || it->key != key) continue;
    // Command and Ctrl count as the same modifier. Both flags must match exactly, so Ctrl+Shift+S
    // is not taken by a test for Ctrl+S.
    const bool cmd = it->modifiers.command || it->modifiers.ctrl;
    if (cmd != command || it->modifiers.shift != shift) continue;
    // Erasing invalidates the iterator, so the function returns at once; a second press of the
    // same key in this frame stays for later tests.
    events.erase(it);
    return true;
  }
  return false;
}

bool plain(FrameInput& input, Key key) { return input.consume_key(KeyPattern::Plain, key); }
// Plain presses without Shift: the Shift variants are tested first and take theirs.
bool plain_unshifted(FrameInput& input, Key key) { return consume(input, key, false, false); }
bool shifted(FrameInput& input, Key key) { return input.consume_key(KeyPattern::Shift, key); }

// Searches the events one by one. Null means no project, no score or an id that is not in the
// score, and callers have to allow for it.
const score_core::DrumScoreEvent* find_hit(const ViewModel& model, const std::string& id) {
  if (model.project == nullptr || !model.project->score) return nullptr;
  for (const auto& e : model.project->score->events) {
    if (e.id == id) return &e;
  }
  return nullptr;
}

}  // namespace

// Ids not found in the score are left out of both sum and count. The division drops the fraction:
// 90 and 101 give 191 / 2 = 95. With no hit found the result is 100.
std::uint8_t selection_mean_velocity(const ViewModel& model, const HitIds& ids) {
  std::uint64_t sum = 0, count = 0;
  for (const auto& id : ids) {
    if (const auto* e = find_hit(model, id)) {
      sum += e->velocity;
      ++count;
    }
  }
  return count == 0 ? 100 : static_cast<std::uint8_t>(sum / count);
}

// Returns the articulation to set, not a yes or no, which makes the key a toggle: Normal if every
// selected hit already has the one asked for, otherwise that one. One Ghost and one Accent hit,
// asked about Ghost, give Ghost; once both are Ghost the answer is Normal. An id missing from the
// score counts as not having it.
DrumArticulation all_selected_have_articulation(const ViewModel& model, const HitIds& ids, DrumArticulation articulation) {
  for (const auto& id : ids) {
    const auto* e = find_hit(model, id);
    if (e == nullptr || e->articulation != articulation) return articulation;
  }
  return DrumArticulation::Normal;
}

bool command_keys(FrameInput& input, const ViewModel& model, bool has_score, const HitIds& ids, ActionList& actions) {
  // A key whose condition fails is taken but does not end the tests.
  auto key = [&](Key k, bool shift, bool condition, auto action) {
    if (!consume(input, k, true, shift) || !condition) return false;
    push_ui_action(actions, action);
    return true;
  };
  if (key(Key::O, false, true, a::OpenAudio{false})) return true;
  if (key(Key::S, true, has_score, a::SaveAs{})) return true;
  if (key(Key::S, false, has_score, a::Save{})) return true;
  if (key(Key::E, false, has_score, a::ExportPdf{})) return true;
  if (key(Key::N, false, true, a::NewBlank{})) return true;
  if (key(Key::Comma, false, true, a::OpenSettings{})) return true;
  if (key(Key::Q, false, true, a::Quit{})) return true;
  // Undo and redo count as matched even with nothing to undo.
  if (consume(input, Key::Z, true, true) || consume(input, Key::Y, true, false)) {
    if (model.can_redo) push_ui_action(actions, a::Redo{});
    return true;
  }
  if (consume(input, Key::Z, true, false)) {
    if (model.can_undo) push_ui_action(actions, a::Undo{});
    return true;
  }
  if (key(Key::A, false, has_score, a::SelectAll{})) return true;
  if (key(Key::C, false, !ids.empty(), a::CopyHits{ids})) return true;
  if (key(Key::V, false, has_score && model.clipboard_filled, a::PasteHits{})) return true;
  if (key(Key::D, false, !ids.empty(), a::DuplicateHits{ids})) return true;
  return false;
}

bool transport_keys(FrameInput& input, const ViewModel& model, bool has_document, bool has_score, bool waveform_keys,
                    ActionList& actions) {
  auto key = [&](Key k, bool condition, auto action) {
    // As in command_keys(), the press is removed even when the condition fails, so Space without a
    // document does nothing and reaches no later test.
    if (!plain(input, k) || !condition) return false;
    push_ui_action(actions, action);
    return true;
  };
  if (key(Key::Space, has_document, a::TogglePlayback{})) return true;
  std::uint64_t home = 0;
  if (model.project != nullptr && model.project->practice.loop_region && model.project->practice.loop_region->enabled) {
    home = model.project->practice.loop_region->start_ms;
  }
  // waveform_keys is tested before key() runs, so the Home press stays in the input when the
  // waveform has claimed it.
  if (!waveform_keys && key(Key::Home, has_document, a::Seek{home})) return true;
  if (key(Key::L, has_document, a::ToggleLoop{})) return true;
  if (key(Key::OpenBracket, has_document, a::SetLoopStart{})) return true;
  if (key(Key::CloseBracket, has_document, a::SetLoopEnd{})) return true;
  if (key(Key::M, true, a::ToggleMetronome{})) return true;
  if (key(Key::F, true, a::ToggleAutoScroll{})) return true;
  if (key(Key::Q, has_score, a::QuantizeScore{})) return true;
  return false;
}

// At most one key acts per call, since each branch returns. A, X, Delete, Backspace and the arrows
// are tested only with a selection; without one they stay in the input.
void hit_edit_keys(FrameInput& input, const ViewModel& model, const HitIds& ids, std::uint64_t nudge_ms,
                   bool waveform_keys, UiState& state, ActionList& actions) {
  const bool selected = !ids.empty();
  auto articulation = [&](DrumArticulation art) {
    push_ui_action(actions, a::SetHitArticulation{art, ids});
  };
  if (plain(input, Key::G)) {
    if (selected) {
      articulation(all_selected_have_articulation(model, ids, DrumArticulation::Ghost));
    } else {
      // With nothing selected, the key switches the articulation kept for inserting instead.
      const auto ghost = DrumArticulation::Ghost;
      state.insert_articulation = state.insert_articulation == ghost ? DrumArticulation::Normal : ghost;
    }
    return;
  }
  if (selected) {
    if (plain(input, Key::A)) return articulation(all_selected_have_articulation(model, ids, DrumArticulation::Accent));
    if (plain(input, Key::X)) {
      const auto* first = find_hit(model, ids.front());
      // The first selected hit decides and one value goes out for all ids. The seven values wrap
      // round: 6 leads to (6 + 1) % 7 = 0.
      const auto next = first == nullptr ? DrumArticulation::Ghost
                                         : static_cast<DrumArticulation>((static_cast<int>(first->articulation) + 1) % 7);
      return articulation(next);
    }
    if (plain(input, Key::Delete) || plain(input, Key::Backspace)) return push_ui_action(actions, a::DeleteHits{ids});
    if (!waveform_keys) {
      if (shifted(input, Key::ArrowLeft)) return push_ui_action(actions, a::NudgeHits{-10, ids});
      if (shifted(input, Key::ArrowRight)) return push_ui_action(actions, a::NudgeHits{10, ids});
      // Made signed before the minus below, since negating the unsigned value would wrap.
      const auto step = static_cast<std::int64_t>(nudge_ms);
      if (plain_unshifted(input, Key::ArrowLeft)) return push_ui_action(actions, a::NudgeHits{-step, ids});
      if (plain_unshifted(input, Key::ArrowRight)) return push_ui_action(actions, a::NudgeHits{step, ids});
    }
    // The step starts from the mean, and one value goes out for all ids. It is held within 1 to
    // 127: a mean of 120 leads to 127, not 130, and a mean of 5 leads to 1, not -5.
    const int mean = selection_mean_velocity(model, ids);
    if (shifted(input, Key::ArrowUp)) {
      return push_ui_action(actions, a::SetHitVelocity{static_cast<std::uint8_t>(std::min(mean + 10, 127)), ids});
    }
    if (shifted(input, Key::ArrowDown)) {
      return push_ui_action(actions, a::SetHitVelocity{static_cast<std::uint8_t>(std::max(mean - 10, 1)), ids});
    }
    if (plain_unshifted(input, Key::ArrowUp)) return push_ui_action(actions, a::ShiftHitsAcrossPieces{1, ids});
    if (plain_unshifted(input, Key::ArrowDown)) return push_ui_action(actions, a::ShiftHitsAcrossPieces{-1, ids});
  }
  if (plain(input, Key::Escape)) state.selection.clear();
}

void handle_shortcuts(wenlo_kit::Context& ctx, const ViewModel& model, UiState& state, ActionList& actions,
                      KeyOwners owners) {
  if (state.startup_shown || state.modal != tolvane_app_core::ModalKind::None || model.busy != nullptr || owners.text_input) {
    return;
  }
  const bool has_score = model.project != nullptr && model.project->score.has_value();
  const bool has_document = model.project != nullptr && tolvane_app_core::has_document(*model.project);
  const HitIds ids(state.selection.begin(), state.selection.end());
  const std::uint64_t nudge = has_score ? tolvane_app_core::nudge_step_ms(*model.project) : 120;
  // An open popup or a focused widget holds back the transport and editing keys; the command keys
  // are tested all the same.
  const bool keys_elsewhere = owners.popup_open || owners.widget_focused;
  wenlo_kit::ui_input::consume_app_shortcuts(
      ctx, {[&](FrameInput& in) { return command_keys(in, model, has_score, ids, actions); },
            [&](FrameInput& in) { return !keys_elsewhere && transport_keys(in, model, has_document, has_score, owners.waveform_keys, actions); },
            [&](FrameInput& in) {
              if (!keys_elsewhere) hit_edit_keys(in, model, ids, nudge, owners.waveform_keys, state, actions);
            }});
}

}  // namespace tolvane_app_shell::app_keys
