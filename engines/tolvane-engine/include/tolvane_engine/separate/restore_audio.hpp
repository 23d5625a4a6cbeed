#pragma once
// Bringing an opened project's audio back: embedded bundle assets, or a legacy project's
// source file when it still matches its fingerprint.
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base_core/expected.hpp"
#include "onnx_core/runtime_location.hpp"
#include "pcm_core/audio_buffer.hpp"
#include "pcm_core/preprocess.hpp"
#include "tolvane_engine/audio/audio_source.hpp"
#include "tolvane_engine/project/bundle_format.hpp"
#include "tolvane_engine/project/bundle_open.hpp"
#include "tolvane_engine/project/project_document.hpp"
#include "tolvane_engine/domain/stem_track.hpp"

namespace tolvane_engine {

struct RestoredProjectAudio {
  DecodedAudio decoded;
  std::vector<StemTrack> stems;
  std::optional<std::string> source_path;  // legacy road only
  std::optional<MixerState> saved_mixer;   // a separated mix that could not be rebuilt
};

// Decodes the checked bundle's source and stems where they lie in it, each one's bytes checked
// against its record as it is read; only the decoded samples are held. Nothing for MIDI or
// rhythm projects.
base_core::expected<std::optional<RestoredProjectAudio>, std::string> restore_bundle_audio(
    const TolvaneProjectDocument& document, const std::filesystem::path& bundle, const TolvaneBundleManifest& manifest);

// Never fails: what cannot be restored comes back as one notice. Only bytes that match the
// saved fingerprint are decoded. `resample` brings a song that is not at 44100 Hz to it.
std::pair<std::optional<RestoredProjectAudio>, std::vector<std::string>> restore_saved_audio(
    const TolvaneProjectDocument& document, const std::filesystem::path& project_path,
    const std::optional<std::filesystem::path>& model_path,
    const std::optional<onnx_core::OnnxRuntimeLocation>& runtime, pcm_core::ResampleFunction resample);

// The relative path beside the project, then the saved absolute path; existing files only.
std::vector<std::filesystem::path> source_audio_candidates(const TolvaneProjectDocument& document,
                                                           const std::filesystem::path& project_path);
// Volume (non-finite as 1.0, else clamped to 0..2), mute and solo from the mixer stem of the same id.
void apply_saved_mixer_to_tracks(std::vector<StemTrack>& tracks, const std::vector<MixerStemState>& mixer_stems);

}  // namespace tolvane_engine
