/*
 * Runs a demo score through the PDF and MIDI exports and writes a small JSON report beside them,
 * as an end-to-end check of exporting. The first step that fails ends the run with its error text,
 * so report.json is written only after both exports succeeded. The report takes its file names
 * from the paths the exports return, and the same text goes to disk and to the caller.
 */
#include "tolvane_engine/export/acceptance_smoke.hpp"

#include <string_view>
#include <system_error>

#include "base_core/version.hpp"
#include "json_core/write.hpp"
#include "tolvane_engine/domain/demo_project.hpp"
#include "tolvane_engine/export/export_service.hpp"
#include "base_core/utf8.hpp"

namespace tolvane_engine {
namespace {

namespace fs = std::filesystem;

// JSON text must be UTF-8 while a path may hold other bytes, so an empty or invalid name is
// reported as the fallback.
std::string reported_file_name(const fs::path& written, std::string_view fallback) {
  const std::string_view name = path_file_name(written);
  if (name.empty() || !base_core::is_valid_utf8(name)) return std::string(fallback);
  return std::string(name);
}

// Keys in sorted order, as the report's readers expect them.
json_core::Value smoke_report(const score_core::DrumScore& score, const fs::path& pdf, const fs::path& midi) {
  json_core::Value report = json_core::Value::object();
  report.push("events", json_core::Value::u64(score.events.size()));
  report.push("measures", json_core::Value::u64(score.measure_count()));
  report.push("midi", json_core::Value::string(reported_file_name(midi, "groove.mid")));
  report.push("pdf", json_core::Value::string(reported_file_name(pdf, "groove.pdf")));
  report.push("product", json_core::Value::string(std::string(base_core::kProductId)));
  report.push("schema", json_core::Value::string("tolvane.acceptance-smoke.v1"));
  report.push("version", json_core::Value::string(std::string(base_core::kProductVersion)));
  return report;
}

}  // namespace

base_core::expected<std::string, std::string> run_acceptance_smoke(const fs::path& output_dir) {
  std::error_code error;
  // The folder must already exist. With the error_code overload a failed lookup gives false
  // instead of an exception.
  if (!fs::is_directory(output_dir, error)) {
    return base_core::unexpected("Output directory does not exist: " + output_dir.string());
  }
  const score_core::DrumScore score = build_demo_score();
  const fs::path pdf = TRY(export_pdf(score, output_dir / "groove.pdf"));
  const fs::path midi = TRY(export_midi(score, output_dir / "groove.mid"));
  std::string text = json_core::write_pretty(smoke_report(score, pdf, midi));
  TRY_VOID(write_export_file(output_dir / "report.json", text));
  return text;
}

}  // namespace tolvane_engine
