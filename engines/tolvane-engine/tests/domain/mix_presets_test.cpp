/*
 * Checks the mixer presets and the default project state, mostly through small tables. The preset
 * tests build a project from channel kinds and an optional score, ask which presets it offers,
 * apply them, and read back the mute, solo and audition flags. Applying and detecting are tested
 * as a pair: a state just written by a preset must be recognised as that preset, and as none that
 * stands earlier in kMixPresets. The last test pins the values a new project starts with.
 */
#include "tolvane_engine/domain/mix_presets.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace tolvane_engine;

// The id doubles as the kind, so it has to be copied before the string is moved away.
MixerStemState channel(std::string kind) {
  MixerStemState s;
  s.id = kind;
  s.kind = std::move(kind);
  return s;
}

// Stems are appended to a list that starts empty, so stems[i] has the kind kinds[i]. The score
// holds no hits: its mere presence is what the cases vary.
ProjectState project(std::vector<std::string> kinds, bool with_score) {
  ProjectState state = default_project_state();
  for (auto& k : kinds) state.mixer.stems.push_back(channel(k));
  if (with_score) state.score = score_core::DrumScore{};
  return state;
}

std::vector<MixPreset> available(const ProjectState& state) {
  std::vector<MixPreset> out;
  // Results keep the order of kMixPresets, so the expected lists check order as well as
  // membership.
  for (auto p : kMixPresets) {
    if (is_available(p, state)) out.push_back(p);
  }
  return out;
}

TEST(MixPresets, AvailabilityFollowsChannelsAndScore) {
  using P = MixPreset;
  struct Case { std::vector<std::string> kinds; bool score; std::vector<MixPreset> expected; };
  // Kinds match by exact case: "Drums" offers AllStems but not Drums. NoDrums and BackingSynth
  // appear only where another channel stands beside the drums; a lone "full_mix" with a score
  // offers neither.
  const Case cases[] = {
      {{}, false, {}},
      {{}, true, {P::Synth}},
      {{"full_mix"}, true, {P::AllStems, P::Synth}},
      {{"drums"}, false, {P::AllStems, P::Drums}},
      {{"drums", "other"}, true, {P::AllStems, P::NoDrums, P::BackingSynth, P::Drums, P::Synth}},
      {{"Drums"}, false, {P::AllStems}},
  };
  for (const auto& c : cases) EXPECT_EQ(available(project(c.kinds, c.score)), c.expected) << c.kinds.size();
}

TEST(MixPresets, ApplySetsFlagsAndLeavesVolumesAlone) {
  struct Case {
    MixPreset preset;
    std::vector<std::pair<bool, bool>> channels;  // drums, other, Drums
    bool synth_muted, synth_solo;
    AuditionMode mode;
  };
  using P = MixPreset;
  // NoDrums and BackingSynth write the same channel flags and differ in synth muting and mode. The
  // third channel, "Drums", is muted along with the drums there, yet the Drums preset mutes it
  // instead of soloing it.
  const Case cases[] = {
      {P::AllStems, {{false, false}, {false, false}, {false, false}}, true, false, AuditionMode::Audio},
      {P::NoDrums, {{true, false}, {false, false}, {true, false}}, true, false, AuditionMode::Audio},
      {P::BackingSynth, {{true, false}, {false, false}, {true, false}}, false, false, AuditionMode::Blend},
      {P::Drums, {{false, true}, {true, false}, {true, false}}, true, false, AuditionMode::Audio},
      {P::Synth, {{true, false}, {true, false}, {true, false}}, false, true, AuditionMode::Synth},
  };
  for (const auto& c : cases) {
    auto state = project({"drums", "other", "Drums"}, true);
    // Muted and solo together is a pair no row expects, so a flag that apply forgets to write
    // fails the comparison.
    for (auto& s : state.mixer.stems) {
      s.muted = true;
      s.solo = true;
      s.volume = 1.5f;
    }
    state.practice.synth_solo = true;
    state.practice.synth_muted = true;
    state.practice.synth_volume = 0.3f;
    apply(c.preset, state);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(std::pair(state.mixer.stems[i].muted, state.mixer.stems[i].solo), c.channels[i]) << int(c.preset);
      EXPECT_EQ(state.mixer.stems[i].volume, 1.5f);
    }
    EXPECT_EQ(state.practice.synth_muted, c.synth_muted);
    EXPECT_EQ(state.practice.synth_solo, c.synth_solo);
    EXPECT_EQ(state.practice.audition_mode, c.mode);
    EXPECT_EQ(state.practice.synth_volume, 0.3f);
    // Right after applying, that preset is the first active one.
    std::optional<MixPreset> first;
    // Only the first match counts; a later preset may be active too without failing the test.
    for (auto p : kMixPresets) {
      if (!first && is_active(p, state)) first = p;
    }
    EXPECT_EQ(first, c.preset);
  }
}

TEST(MixPresets, UnavailablePresetChangesNothing) {
  auto state = project({}, false);
  const auto before = state;
  // One state runs through the whole loop, and the comparison after it covers the entire project,
  // not just the flags.
  for (auto p : kMixPresets) {
    apply(p, state);
    EXPECT_FALSE(is_active(p, state));
  }
  EXPECT_EQ(state, before);
}

TEST(MixPresets, ActiveStateEdgeCases) {
  auto synth_only = project({}, true);
  synth_only.practice.synth_muted = false;
  synth_only.practice.synth_solo = false;
  EXPECT_TRUE(is_active(MixPreset::Synth, synth_only));  // no channels: solo is not looked at
  synth_only.practice.synth_muted = true;
  EXPECT_FALSE(is_active(MixPreset::Synth, synth_only));

  auto separated = project({"drums", "other"}, true);
  // The synth stays audible here, which is what separates this state from NoDrums.
  apply(MixPreset::BackingSynth, separated);
  EXPECT_FALSE(is_active(MixPreset::NoDrums, separated));
  separated.practice.audition_mode = AuditionMode::Synth;  // the mode alone does not count
  EXPECT_TRUE(is_active(MixPreset::BackingSynth, separated));

  separated.mixer.stems[1].solo = true;  // flags no preset gives
  for (auto p : kMixPresets) EXPECT_FALSE(is_active(p, separated));

  // Drums works without a score, and moves the mode from the initial Blend to Audio.
  auto stem = project({"drums"}, false);
  apply(MixPreset::Drums, stem);
  EXPECT_TRUE(stem.mixer.stems[0].solo);
  EXPECT_TRUE(stem.practice.synth_muted);
  EXPECT_EQ(stem.practice.audition_mode, AuditionMode::Audio);
}

TEST(DefaultSessionState, HoldsTheFreshValues) {
  // Floats are compared exactly, so 0.92f must be stored as that very float.
  const auto s = default_project_state();
  EXPECT_EQ(s.model_status, default_model_status());
  EXPECT_EQ(s.model_status.detail, "Local offline drum separation and transient analysis ready.");
  EXPECT_EQ(s.mixer.master_volume, 1.0f);
  EXPECT_TRUE(s.mixer.stems.empty());
  EXPECT_EQ(s.analysis_options, AnalysisOptions{});
  EXPECT_EQ(s.practice.synth_volume, 0.92f);
  EXPECT_EQ(s.practice.metronome_volume, 0.65f);
  EXPECT_EQ(s.practice.audition_mode, AuditionMode::Blend);
  EXPECT_EQ(s.practice.speed, 1.0);
  EXPECT_FALSE(s.practice.loop_region || s.score || s.audio_metadata || s.source_name || s.source_path);
  EXPECT_FALSE(s.practice.synth_muted || s.practice.synth_solo || s.practice.metronome_enabled || s.playing || s.source_audio_loaded);
  EXPECT_EQ(s.input_kind, InputKind::AudioMix);
  EXPECT_EQ(s.score_revision, 1u);
  EXPECT_EQ(s.playback_position_ms, 0u);
}

}  // namespace
