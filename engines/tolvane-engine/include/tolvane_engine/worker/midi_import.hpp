#pragma once
// The MIDI import job's body: a General MIDI drum file read whole and turned into a score.
#include <filesystem>
#include <string>

#include "base_core/expected.hpp"
#include "score_core/drum_score.hpp"

namespace tolvane_engine {

// A normalized score titled by the file stem ("Imported Drum Groove" without one). The failure
// is its cause alone, for the sentence that names the file.
base_core::expected<score_core::DrumScore, std::string> import_midi_drums(const std::filesystem::path& path);

}  // namespace tolvane_engine
