#pragma once
// A small audio project and its saved bundle, for the save and open tests.
#include <filesystem>
#include <string>

#include "tolvane_engine/project/bundle_save.hpp"

namespace tolvane_engine::testing {

// An audio-mix document whose session records `source` as the user opened it, with a mixer
// holding a "drums" channel.
TolvaneProjectDocument audio_document(const std::filesystem::path& source);
// A short stereo drums stem.
StemTrack drums_stem();
// A 0.2 s stereo WAV made by sox.
void make_source_wav(const std::filesystem::path& path);
// Rewrites a bundle with Python's zipfile, applying one named tampering (see the script).
std::string tamper_bundle(const std::filesystem::path& in, const std::filesystem::path& out, const std::string& action);

}  // namespace tolvane_engine::testing
