#include "tolvane_engine/worker/midi_import.hpp"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "midi_core/drum_import.hpp"
#include "tolvane_engine/audio/file_facts.hpp"

namespace tolvane_engine {

base_core::expected<score_core::DrumScore, std::string> import_midi_drums(const std::filesystem::path& path) {
  std::vector<std::uint8_t> bytes;
  {
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      const int code = errno != 0 ? errno : ENOENT;
      return base_core::unexpected("Could not read MIDI file: " + std::system_category().message(code));
    }
    try {
      bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::bad_alloc&) {
      return base_core::unexpected(std::string("Could not read MIDI file: out of memory"));
    }
    if (in.bad()) return base_core::unexpected(std::string("Could not read MIDI file: read failed"));
  }
  const std::string title = path_file_stem(path).value_or("Imported Drum Groove");
  auto score = midi_core::midi_to_drum_score(bytes, title);
  if (!score) return base_core::unexpected("MIDI import failed: " + midi_core::to_string(score.error()));
  score->normalize();
  return std::move(*score);
}

}  // namespace tolvane_engine
