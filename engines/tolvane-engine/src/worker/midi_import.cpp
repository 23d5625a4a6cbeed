#include "tolvane_engine/worker/midi_import.hpp"

#include "base_core/application_limits.hpp"
#include "base_core/regular_file.hpp"
#include "midi_core/drum_import.hpp"
#include "tolvane_engine/audio/file_facts.hpp"

namespace tolvane_engine {

base_core::expected<score_core::DrumScore, std::string> import_midi_drums(const std::filesystem::path& path) {
  // Opened without blocking and read under a cap, so a FIFO, /dev/zero or a huge file ends at once.
  auto bytes = base_core::read_regular_file(path, base_core::kApplicationLimits.max_midi_file_bytes);
  if (!bytes) return base_core::unexpected("Could not read MIDI file: " + bytes.error().message());
  const std::string title = path_file_stem(path).value_or("Imported Drum Groove");
  auto score = midi_core::midi_to_drum_score(*bytes, title);
  if (!score) return base_core::unexpected("MIDI import failed: " + midi_core::to_string(score.error()));
  score->normalize();
  return std::move(*score);
}

}  // namespace tolvane_engine
