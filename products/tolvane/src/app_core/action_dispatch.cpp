/*
 * Carries out a list of UI actions in order, then refreshes the status once. Each action is
 * visited by a handler that joins two overload sets: one changes playback, practice, mixer,
 * settings and dialogs here, the other edits the score. Practice and mixer handlers write to the
 * project and finish in one shared step that marks the document changed and sends the mix to the
 * audio port. Settings handlers store a value and then persist it. Actions that would leave the
 * current document pass through a check for unsaved changes, which may park them until the user
 * answers.
 */
#include <algorithm>
#include <cmath>
#include <type_traits>
#include <variant>

#include "base_core/numeric.hpp"
#include "base_core/one_handler_each.hpp"
#include "edit_handler.hpp"
#include "tolvane_app_core/app.hpp"
#include "tolvane_app_core/project_accessors.hpp"
#include "tolvane_engine/domain/mix_presets.hpp"

namespace tolvane_app_core {
namespace {

namespace a = ui_action;

template <class F>
F clamped(F value, F lo, F hi) { return std::clamp(value, lo, hi); }

// The pointer leads into the project's own stem list, so it must not be kept across a change to
// that list. An unknown id gives null, and callers then leave the stems as they are.
tolvane_engine::MixerStemState* find_stem(ProjectState& project, const std::string& id) {
  for (auto& stem : project.mixer.stems) {
    if (stem.id == id) return &stem;
  }
  return nullptr;
}

}  // namespace

// Carries out the actions that are not score edits. It stands outside the unnamed namespace
// because the App names it a friend.
struct Dispatcher {
  App& app;
  // Bound when the handler is built. Document::replace assigns into the same project object, so
  // the reference still holds after an action that swaps the document.
  ProjectState& p = app.document().project();

  // Unsaved changes park the request behind the question whether to discard them.
  void request_open(OpenRequest request);

  // The project takes over what the audio port answered, not what the user asked for, so the
  // playhead and the play state follow the sound.
  void position(TransportPosition pos) {
    p.playback_position_ms = pos.position_ms;
    p.playing = pos.playing;
  }
  // Practice and mixer changes belong to the document and go to the audio thread at once.
  void practice_changed() {
    // With no document there is nothing to save, so the dirty flag stays as it is, but the mix
    // still goes out.
    if (has_document(p)) app.document().set_dirty(true);
    app.audio().update_mix(p);
  }
  void settings_changed() { app.persist_settings(); }

  void operator()(const a::NewBlank&) { request_open(open_request::NewBlank{}); }
  void operator()(const a::OpenDemo&) { request_open(open_request::OpenDemo{}); }
  void operator()(const a::OpenAudio& x) { request_open(open_request::OpenAudio{x.drum_stem}); }
  void operator()(const a::ImportMidi&) { request_open(open_request::ImportMidi{}); }
  void operator()(const a::OpenProject&) { request_open(open_request::OpenProject{}); }
  void operator()(const a::OpenPath& x) { request_open(open_request::OpenPath{std::filesystem::path(x.path)}); }
  void operator()(const a::Quit&) { request_open(open_request::Quit{}); }
  void operator()(const a::Save&) { app.save_project(false); }
  void operator()(const a::SaveAs&) { app.save_project(true); }
  void operator()(const a::ExportPdf&) { app.export_document(true); }
  void operator()(const a::ExportMidi&) { app.export_document(false); }
  // Emptying the slot before opening means that a repeated action finds nothing to run. It calls
  // open_document directly, since request_open would see the dirty flag and park the request
  // again.
  void operator()(const a::RunParkedRequest&) {
    // The user chose to discard the changes: no second question.
    if (auto parked = std::exchange(app.ui_state().parked_request, std::nullopt)) app.open_document(*parked);
  }
  void operator()(const a::DropParkedRequest&) { app.ui_state().parked_request.reset(); }

  void operator()(const a::TogglePlayback&) {
    if (p.playing) position(app.audio().pause(p));
    else position(app.audio().play(p, app.document().decoded_audio(), app.document().stems(), app.document().generation()));
  }
  void operator()(const a::Stop&) { app.stop_playback(); }
  void operator()(const a::Seek& x) {
    // The length is at least 1 even for an empty project, and the position is cut to it: a seek to
    // 12000 in a project of 10000 ms lands on 10000.
    const std::uint64_t length = std::max<std::uint64_t>(project_duration_ms(p), 1);
    position(app.audio().seek(std::min(x.position_ms, length), length));
  }

  // An existing loop keeps its bounds and just flips on or off. Without one, a loop is created
  // around the playhead, already enabled.
  void operator()(const a::ToggleLoop&) {
    if (p.practice.loop_region) {
      p.practice.loop_region->enabled = !p.practice.loop_region->enabled;
    } else {
      const std::uint64_t length = std::max<std::uint64_t>(project_duration_ms(p), 1);
      // Latest start that leaves half a second of loop before the end: 9500 for a length of 10000.
      // Projects under 500 ms use 0, as the unsigned subtraction would wrap.
      const std::uint64_t latest = length < 500 ? 0 : length - 500;
      if (p.score) {
        // With a score the loop snaps to bars. Both ends are still cut, since the second bar may
        // run past the project's end.
        const auto bars = two_bars_at(*p.score, p.playback_position_ms);
        p.practice.loop_region = LoopRegion{std::min(latest, bars.start_ms), std::min(bars.end_ms, length), true};
      } else {
        // Without a score the loop is two seconds from the playhead. At 9800 of 10000 ms the start
        // is pulled back to 9500 and the end is cut from 11500 to 10000.
        const std::uint64_t start = std::min(latest, p.playback_position_ms);
        p.practice.loop_region = LoopRegion{start, std::min(base_core::saturating_add<std::uint64_t>(start, 2000), length), true};
      }
    }
    practice_changed();
  }
  void operator()(const a::SetLoop& x) {
    // The two ends may arrive in either order, as from a drag to the left: 4000 and 1000 become
    // 1000 to 4000.
    p.practice.loop_region = LoopRegion{std::min(x.start_ms, x.end_ms), std::max(x.start_ms, x.end_ms), true};
    practice_changed();
  }
  // Keeps the old loop end where it can, but leaves at least 250 ms. With the playhead at 3000 and
  // an old end at 2000, the end becomes 3250; with no loop it is the project's end, or 3250 if
  // that is later.
  void operator()(const a::SetLoopStart&) {
    const std::uint64_t t = p.playback_position_ms;
    const std::uint64_t at_least = base_core::saturating_add<std::uint64_t>(t, 250);
    std::uint64_t end = std::max(project_duration_ms(p), at_least);
    if (p.practice.loop_region) end = std::min(end, std::max(p.practice.loop_region->end_ms, at_least));
    p.practice.loop_region = LoopRegion{t, end, true};
    practice_changed();
  }
  // Mirror of setting the start, with a minimum of 100 ms. At 5000 with an old start of 4950 the
  // loop becomes 4900 to 5000. At 50 the start is 0, because the subtraction may not go below
  // zero, and the end is raised to 100.
  void operator()(const a::SetLoopEnd&) {
    const std::uint64_t t = p.playback_position_ms;
    const std::uint64_t start = p.practice.loop_region ? std::min(t < 100 ? 0 : t - 100, p.practice.loop_region->start_ms) : 0;
    p.practice.loop_region = LoopRegion{start, std::max(t, base_core::saturating_add<std::uint64_t>(start, 100)), true};
    practice_changed();
  }
  void operator()(const a::ClearLoop&) {
    p.practice.loop_region.reset();
    practice_changed();
  }

  // Non-finite values change nothing: a clamp would pass a NaN through to the audio thread.
  void operator()(const a::SetSpeed& x) {
    if (!std::isfinite(x.speed)) return;
    p.practice.speed = clamped(x.speed, 0.5, 1.5);
    practice_changed();
  }
  void operator()(const a::ApplyMixPreset& x) {
    if (x.preset >= tolvane_engine::kMixPresets.size()) return;
    tolvane_engine::apply(tolvane_engine::kMixPresets[x.preset], p);
    practice_changed();
  }
  void operator()(const a::ToggleMetronome&) {
    p.practice.metronome_enabled = !p.practice.metronome_enabled;
    practice_changed();
  }
  void operator()(const a::SetMetronomeVolume& x) {
    if (!std::isfinite(x.volume)) return;
    p.practice.metronome_volume = clamped(x.volume, 0.0f, 2.0f);
    practice_changed();
  }
  void operator()(const a::Audition& x) {
    if (!score_core::is_valid(x.piece) || !score_core::is_valid(x.articulation)) return;
    app.audio().audition(x.piece, x.articulation, x.velocity);
  }
  void operator()(const a::SetMasterVolume& x) {
    if (!std::isfinite(x.volume)) return;
    p.mixer.master_volume = clamped(x.volume, 0.0f, 2.0f);
    practice_changed();
  }
  void operator()(const a::SetStemVolume& x) {
    if (!std::isfinite(x.volume)) return;
    if (auto* stem = find_stem(p, x.stem_id)) stem->volume = clamped(x.volume, 0.0f, 2.0f);
    practice_changed();
  }
  void operator()(const a::ToggleStemMute& x) {
    if (auto* stem = find_stem(p, x.stem_id)) {
      stem->muted = !stem->muted;
      // Mute and solo exclude each other, and the one switched on wins. Muting a soloed stem
      // clears its solo, and unmuting later does not bring the solo back.
      if (stem->muted) stem->solo = false;
    }
    practice_changed();
  }
  void operator()(const a::ToggleStemSolo& x) {
    if (auto* stem = find_stem(p, x.stem_id)) {
      stem->solo = !stem->solo;
      if (stem->solo) stem->muted = false;
    }
    practice_changed();
  }
  void operator()(const a::SetSynthVolume& x) {
    if (!std::isfinite(x.volume)) return;
    p.practice.synth_volume = clamped(x.volume, 0.0f, 2.0f);
    practice_changed();
  }
  void operator()(const a::ToggleSynthMute&) {
    p.practice.synth_muted = !p.practice.synth_muted;
    // The synth follows the same rule as the stems: switching on mute clears solo, and the other
    // way round.
    if (p.practice.synth_muted) p.practice.synth_solo = false;
    practice_changed();
  }
  void operator()(const a::ToggleSynthSolo&) {
    p.practice.synth_solo = !p.practice.synth_solo;
    if (p.practice.synth_solo) p.practice.synth_muted = false;
    practice_changed();
  }

  // Analysis options take effect with the next transcription.
  void operator()(const a::SetAutoSeparate& x) { p.analysis_options.auto_separate = x.on; }
  void operator()(const a::SetSensitivity& x) {
    if (std::isfinite(x.value)) p.analysis_options.sensitivity = clamped(x.value, 0.05f, 1.0f);
  }
  // Quantizing and duplicating hits also read this grid at the time they run, so a change here
  // affects those edits as well.
  void operator()(const a::SetGrid& x) {
    if (is_valid(x.grid)) set_grid(p.analysis_options, x.grid);
  }
  // The same strength is used when an existing score is quantized.
  void operator()(const a::SetQuantizeStrength& x) {
    if (std::isfinite(x.value)) p.analysis_options.quantize_strength = clamped(x.value, 0.0f, 1.0f);
  }
  void operator()(const a::Transcribe&) { app.transcribe_current(); }
  void operator()(const a::CancelJob&) { app.jobs().request_cancel(); }

  void operator()(const a::SetThemePreference& x) {
    if (!is_valid(x.theme)) return;
    app.settings().set_theme(x.theme);
    settings_changed();
  }
  void operator()(const a::SetAccent& x) {
    if (!is_valid(x.accent)) return;
    app.settings().set_accent(x.accent);
    settings_changed();
  }
  void operator()(const a::SetLanguage& x) {
    // The language is a plain index rather than an enum, so it is checked against the count before
    // it is stored.
    if (x.language >= kLanguageCount) return;
    app.settings().set_locale(x.language);
    settings_changed();
  }
  void operator()(const a::SetPaperStyle& x) {
    if (!is_valid(x.style)) return;
    app.settings().set_paper_style(x.style);
    settings_changed();
  }
  void operator()(const a::ToggleAutoScroll&) {
    app.settings().set_auto_scroll(!app.settings().values().auto_scroll);
    settings_changed();
  }

  void operator()(const a::OpenSettings&) { app.ui_state().modal = ModalKind::Settings; }
  void operator()(const a::OpenAbout&) { app.ui_state().modal = ModalKind::About; }
  void operator()(const a::OpenTempoModal&) {
    // Fills the dialog's fields from the score so that it opens on the current values. Without a
    // score the fields keep what they held before.
    if (p.score) {
      app.ui_state().tempo_bpm = p.score->tempo_bpm;
      app.ui_state().tempo_numerator = p.score->time_signature.numerator;
      app.ui_state().tempo_denominator = p.score->time_signature.denominator;
      app.ui_state().tempo_bar_one_ms = static_cast<float>(p.score->bar_one_ms);
    }
    app.ui_state().modal = ModalKind::Tempo;
  }
  void operator()(const a::DismissError&) { app.dismiss_error(); }
  void operator()(const a::DismissNotice&) { app.document().set_full_mix_notice(std::nullopt); }
  void operator()(const a::DismissToast& x) {
    std::erase_if(app.ui_state().toasts, [&](const Toast& t) { return t.id == x.toast_id; });
  }
};

void Dispatcher::request_open(OpenRequest request) {
  if (app.document().dirty()) {
    // There is one slot, so a newer request replaces one still waiting. The document stays open
    // and unchanged until the parked request is run or dropped.
    app.ui_state().parked_request = std::move(request);
    app.ui_state().modal = ModalKind::ConfirmLeave;
    return;
  }
  app.open_document(request);
}

namespace {

// One overload set over every kind of action.
struct ActionHandler : Dispatcher, EditHandler {
  using Dispatcher::operator();
  using EditHandler::operator();
};

// The null pointer only carries the variant's type to the check. An action added without a handler
// stops the build here.
static_assert(base_core::every_alternative_handled<ActionHandler>(static_cast<const UiAction*>(nullptr)));

}  // namespace

// A new handler is built for each action, so a later action sees the state the earlier ones left.
void App::dispatch_ui_actions(ActionList list) {
  for (const auto& action : list) std::visit(ActionHandler{{*this}, {*this}}, action);
  refresh_status();
}

// Unlike a pause, which keeps the position the audio port reports, this returns the playhead to
// the start.
void App::stop_playback() {
  audio_->stop();
  document_.project().playing = false;
  document_.project().playback_position_ms = 0;
}

}  // namespace tolvane_app_core
