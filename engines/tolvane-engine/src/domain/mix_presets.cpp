/*
 * Translates each mix preset into mute and solo flags for the stems and the synth, plus an
 * audition mode. apply writes these values into the project state, and is_active compares the
 * state with the same flag tables, so the two agree on what a preset means. Both first ask
 * is_available whether the project has the stems or score the preset needs.
 */
#include "tolvane_engine/domain/mix_presets.hpp"

#include <algorithm>
#include <tuple>

namespace tolvane_engine {
namespace {

bool has_kind(const ProjectState& state, std::string_view kind) {
  return std::any_of(state.mixer.stems.begin(), state.mixer.stems.end(),
                     [&](const auto& s) { return s.kind == kind; });
}

// (synthMuted, synthSolo) of each preset.
std::pair<bool, bool> synth_flags(MixPreset preset) {
  switch (preset) {
    case MixPreset::BackingSynth: return {false, false};
    case MixPreset::Synth: return {false, true};
    // The presets without synth sound mute it and clear its solo, so no solo is left over from an
    // earlier preset.
    default: return {true, false};
  }
}

AuditionMode audition_of(MixPreset preset) {
  switch (preset) {
    case MixPreset::BackingSynth: return AuditionMode::Blend;
    case MixPreset::Synth: return AuditionMode::Synth;
    default: return AuditionMode::Audio;
  }
}

}  // namespace

std::string_view translation_key(MixPreset preset) {
  switch (preset) {
    case MixPreset::AllStems: return "mix.original";
    case MixPreset::NoDrums: return "mix.no_drums";
    case MixPreset::BackingSynth: return "mix.backing_synth";
    case MixPreset::Drums: return "mix.drums";
    case MixPreset::Synth: return "mix.synth";
  }
  // Reached only by a value outside the enumerators, which gets the same key as AllStems.
  return "mix.original";
}

std::pair<bool, bool> stem_flags(MixPreset preset, std::string_view kind) {
  switch (preset) {
    case MixPreset::AllStems: return {false, false};
    case MixPreset::NoDrums:
    // Only the "other" stem stays audible; the two presets differ in the synth flags, not here.
    case MixPreset::BackingSynth: return kind == "other" ? std::pair{false, false} : std::pair{true, false};
    // The drum stem is soloed and the rest are also muted.
    case MixPreset::Drums: return kind == "drums" ? std::pair{false, true} : std::pair{true, false};
    case MixPreset::Synth: return {true, false};
  }
  return {false, false};
}

bool is_available(MixPreset preset, const ProjectState& state) {
  switch (preset) {
    case MixPreset::AllStems: return !state.mixer.stems.empty();
    case MixPreset::NoDrums: return has_kind(state, "other");
    case MixPreset::BackingSynth: return has_kind(state, "other") && state.score.has_value();
    case MixPreset::Drums: return state.has_drum_stem();
    case MixPreset::Synth: return state.score.has_value();
  }
  return false;
}

void apply(MixPreset preset, ProjectState& state) {
  // An unavailable preset changes nothing, so the state never holds half of one.
  if (!is_available(preset, state)) return;
  for (auto& stem : state.mixer.stems) std::tie(stem.muted, stem.solo) = stem_flags(preset, stem.kind);
  std::tie(state.practice.synth_muted, state.practice.synth_solo) = synth_flags(preset);
  state.practice.audition_mode = audition_of(preset);
}

// The audition mode is not compared, so changing it alone leaves a preset active.
bool is_active(MixPreset preset, const ProjectState& state) {
  if (!is_available(preset, state)) return false;
  const auto [muted, solo] = synth_flags(preset);
  if (state.practice.synth_muted != muted) return false;
  // Without channels a solo means nothing, so Synth only asks for an unmuted synth.
  const bool solo_matters = !(preset == MixPreset::Synth && state.mixer.stems.empty());
  if (solo_matters && state.practice.synth_solo != solo) return false;
  // One stem with different flags makes the preset inactive. With no stems this is true, and the
  // synth checks above decide alone.
  return std::all_of(state.mixer.stems.begin(), state.mixer.stems.end(), [&](const auto& stem) {
    return std::pair{stem.muted, stem.solo} == stem_flags(preset, stem.kind);
  });
}

}  // namespace tolvane_engine
