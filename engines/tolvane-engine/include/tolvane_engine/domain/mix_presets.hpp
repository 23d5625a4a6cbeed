#pragma once
// The mixer's five presets: mute and solo of every stem channel and the synth, and the audition mode.
#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

#include "tolvane_engine/domain/project_state.hpp"

namespace tolvane_engine {

enum class MixPreset : std::uint8_t { AllStems = 0, NoDrums, BackingSynth, Drums, Synth };
inline constexpr std::array<MixPreset, 5> kMixPresets = {MixPreset::AllStems, MixPreset::NoDrums,
                                                        MixPreset::BackingSynth, MixPreset::Drums, MixPreset::Synth};

// "mix.original", "mix.no_drums", "mix.backing_synth", "mix.drums", "mix.synth".
std::string_view translation_key(MixPreset preset);
// (muted, solo) the preset gives a channel of this kind.
std::pair<bool, bool> stem_flags(MixPreset preset, std::string_view kind);
// Whether the preset can be chosen for this project.
bool is_available(MixPreset preset, const ProjectState& state);
// Sets the channels' and the synth's flags and the audition mode; nothing when unavailable.
void apply(MixPreset preset, ProjectState& state);
// Whether the project's flags are exactly the preset's (the audition mode is not compared).
bool is_active(MixPreset preset, const ProjectState& state);

}  // namespace tolvane_engine
