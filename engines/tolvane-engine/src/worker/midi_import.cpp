#include "tolvane_engine/worker/midi_import.hpp"

#include <errno.h>

#include "base_core/application_limits.hpp"
#include "base_core/regular_file.hpp"
#include "midi_core/drum_import.hpp"
#include "tolvane_engine/audio/file_facts.hpp"

namespace tolvane_engine {

base_core::expected<score_core::DrumScore, std::string> import_midi_drums(const std::filesystem::path& path) {
  // Opened without blocking and read under a cap, so a FIFO, /dev/zero or a huge file ends at once.
  auto bytes = base_core::read_regular_file(path, base_core::kApplicationLimits.max_midi_file_bytes);
  if (!bytes) {
    const auto& e = bytes.error();
    if (e.kind == base_core::FileError::Kind::NotRegular) return base_core::unexpected(std::string("It is not a regular file."));
    if (e.kind == base_core::FileError::Kind::Os && e.os_error == ENOENT)
      return base_core::unexpected(std::string("The file does not exist."));
    return base_core::unexpected("Could not read MIDI file: " + e.message());
  }
  const std::string title = path_file_stem(path).value_or("Imported Drum Groove");
  auto score = midi_core::midi_to_drum_score(*bytes, title);
  // The caller says that the import failed and of which file: the cause is enough here.
  if (!score) {
    switch (score.error().fault) {
      case midi_core::MidiFault::Damaged:
        return base_core::unexpected(
            std::string("The MIDI file is damaged: a track's events break off or hold bytes out of place."));
      case midi_core::MidiFault::TimedInFrames:
        return base_core::unexpected(
            std::string("The MIDI file is timed in video frames (SMPTE); only files timed in beats can be imported."));
      case midi_core::MidiFault::None: break;
    }
    return base_core::unexpected(std::move(score).error().detail);
  }
  score->normalize();
  return std::move(*score);
}

}  // namespace tolvane_engine
