/*
 * Exports a drum score as PDF or MIDI. Each export normalizes a copy of the score, renders it
 * fully in memory and only then publishes the bytes, so a rendering error leaves the disk
 * untouched. Publishing settles the final path, checks it and writes, and the caller gets back the
 * path really used.
 */
#include <string_view>
#include <system_error>

#include "engrave_core/sheet.hpp"
#include "midi_core/drum_export.hpp"
#include "tolvane_engine/export/export_service.hpp"

namespace tolvane_engine {
namespace {

namespace fs = std::filesystem;

// Forcing the extension can point the export at a file the user never chose (notes.txt
// becomes notes.pdf); such a file is never replaced silently.
base_core::expected<void, std::string> refuse_unchosen_replacement(const fs::path& chosen, const fs::path& forced) {
  if (forced == chosen) return {};
  std::error_code error;
  // symlink_status does not follow links, so even a dangling link counts as an existing entry. A
  // status that cannot be read is not not_found either, so the export is refused in doubt.
  const auto status = fs::symlink_status(forced, error);
  if (status.type() == fs::file_type::not_found) return {};
  return base_core::unexpected("Export stopped: " + forced.filename().string() +
                               " already exists and was not the file chosen; choose that file to replace it.");
}

base_core::expected<fs::path, std::string> publish(const fs::path& target, std::string_view extension,
                                                   std::string_view bytes) {
  // The check must see the path after the extension is forced, since that is the one written.
  const fs::path path = with_forced_extension(target, extension);
  TRY_VOID(refuse_unchosen_replacement(target, path));
  TRY_VOID(write_export_file(path, bytes));
  return path;
}

}  // namespace

base_core::expected<fs::path, std::string> export_pdf(const score_core::DrumScore& score, const fs::path& target) {
  score_core::DrumScore copy = score;
  copy.normalize();
  auto pdf = engrave_core::render_score_pdf(copy);
  if (!pdf) return base_core::unexpected("drum score export failed: " + engrave_core::message(pdf.error()));
  return publish(target, "pdf", *pdf);
}

base_core::expected<fs::path, std::string> export_midi(const score_core::DrumScore& score, const fs::path& target) {
  score_core::DrumScore copy = score;
  copy.normalize();
  auto midi = midi_core::export_drum_midi(copy);
  if (!midi) return base_core::unexpected(midi_core::to_string(midi.error()));
  // A view over the MIDI buffer, not a copy; midi stays alive until publish returns.
  const std::string_view bytes(reinterpret_cast<const char*>(midi->data()), midi->size());
  return publish(target, "mid", bytes);
}

}  // namespace tolvane_engine
