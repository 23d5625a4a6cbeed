/*
 * Exports a drum score as a PDF sheet or a MIDI file. Both exports normalize a copy, leaving the
 * caller's score untouched, build the whole file in memory and hand the bytes to one helper that
 * settles the extension and writes them. A score that can't be rendered therefore leaves the
 * target as it was.
 */
#include <string_view>

#include "base_core/application_limits.hpp"
#include "engrave_core/sheet.hpp"
#include "midi_core/drum_export.hpp"
#include "tolvane_engine/export/export_service.hpp"
#include "tolvane_engine/export/sheet_speller.hpp"

namespace tolvane_engine {
namespace {

namespace fs = std::filesystem;

// Returns the path after the extension rule has been applied, since that is where the bytes went,
// not necessarily the target asked for.
base_core::expected<fs::path, std::string> publish(const fs::path& target, std::string_view extension,
                                                   std::string_view bytes) {
  const fs::path path = TRY(forced_extension_target(target, extension, "Export"));
  TRY_VOID(write_export_file(path, bytes));
  return path;
}

}  // namespace

base_core::expected<fs::path, std::string> export_pdf(const score_core::DrumScore& score, const fs::path& target,
                                                     std::uint8_t grid_index) {
  score_core::DrumScore copy = score;
  // Normalizing comes before the limit checks because sheet_layout normalizes too, and the counts
  // must be those of the score it lays out.
  copy.normalize();
  // The sheet's layout is sized by the measures and the hits: a score past the sheet's limits is
  // refused before it is built.
  using engrave_core::PdfError;
  const auto refused = [](PdfError error) { return "drum score export failed: " + engrave_core::message(error); };
  if (const auto measures = copy.measure_count(); measures > engrave_core::kMaxSheetMeasures)
    return base_core::unexpected(refused(PdfError{PdfError::Kind::ScoreTooLong, measures, {}}));
  if (copy.events.size() > base_core::kApplicationLimits.max_score_events)
    return base_core::unexpected(refused(PdfError{PdfError::Kind::TooManyEvents, copy.events.size(), {}}));
  auto pdf = engrave_core::render_score_pdf(copy, sheet_layout(copy, grid_index));
  if (!pdf) return base_core::unexpected("drum score export failed: " + engrave_core::message(pdf.error()));
  return publish(target, "pdf", *pdf);
}

base_core::expected<fs::path, std::string> export_midi(const score_core::DrumScore& score, const fs::path& target) {
  score_core::DrumScore copy = score;
  copy.normalize();
  auto midi = midi_core::export_drum_midi(copy);
  if (!midi) return base_core::unexpected(midi_core::to_string(midi.error()));
  // This is a view of the MIDI bytes, not a copy, so midi must stay alive until publish returns.
  const std::string_view bytes(reinterpret_cast<const char*>(midi->data()), midi->size());
  return publish(target, "mid", bytes);
}

}  // namespace tolvane_engine
