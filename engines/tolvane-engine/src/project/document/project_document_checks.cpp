/*
 * Decides whether a document is acceptable and repairs one that is. `check_project_product`
 * rejects by product and schema version without changing anything, while
 * `sanitize_project_document` edits in place and has no failure result.
 */
#include <cmath>

#include "base_core/numeric.hpp"
#include "tolvane_engine/project/project_document.hpp"

namespace tolvane_engine {
namespace {

// True for empty text as well, so an empty quantization also gets the default.
bool is_blank(std::string_view s) {
  for (char c : s)
    if (!(c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v')) return false;
  return true;
}

// Infinities and NaN take the fallback instead of a bound: for a volume in 0 to 2, 3.5 becomes 2
// but infinity becomes 1.
float finite_or(float x, float fallback, float lo, float hi) {
  if (!std::isfinite(x)) return fallback;
  return base_core::clamp_propagating_nan(x, lo, hi);
}

}  // namespace

base_core::expected<void, ProjectError> check_project_product(const TolvaneProjectDocument& document) {
  using C = ProjectErrorCode;
  // The product is tested first, so a foreign document is reported as such whatever its schema
  // version.
  if (document.product != "tolvane") return base_core::unexpected(project_error(C::ForeignProduct, {document.product}));
  if (document.schema_version > kProjectSchemaVersion)
    return base_core::unexpected(project_error(
        C::SchemaTooNew, {std::to_string(document.schema_version), std::to_string(kProjectSchemaVersion)}));
  if (document.schema_version == 0) return base_core::unexpected(project_error(C::SchemaZero));
  return {};
}

void sanitize_project_document(TolvaneProjectDocument& document) {
  AnalysisOptions& options = document.project.analysis_options;
  options.sensitivity = finite_or(options.sensitivity, 0.62f, 0.0f, 1.0f);
  options.quantize_strength = finite_or(options.quantize_strength, 0.85f, 0.0f, 1.0f);
  if (is_blank(options.quantization)) options.quantization = "1/16";

  TolvaneProjectSession& session = document.project.session;
  if (session.score) session.score->normalize();
  session.mixer.master_volume = finite_or(session.mixer.master_volume, 1.0f, 0.0f, 2.0f);
  for (auto& stem : session.mixer.stems) stem.volume = finite_or(stem.volume, 1.0f, 0.0f, 2.0f);

  // Fills only a missing time; one already in the metadata stays, even if it differs from the
  // session's.
  if (session.audio_metadata && !session.audio_metadata->source_modified_unix_ms)
    session.audio_metadata->source_modified_unix_ms = session.source_modified_unix_ms;
  // A fingerprint is derived only when none exists and both a nonzero size and a modification time
  // are known. The session's time takes precedence over the metadata's.
  if (!session.source_fingerprint && session.audio_metadata && session.audio_metadata->file_size != 0) {
    std::optional<std::uint64_t> modified = session.source_modified_unix_ms
                                                ? session.source_modified_unix_ms
                                                : session.audio_metadata->source_modified_unix_ms;
    if (modified) {
      SourceFingerprint fingerprint;
      fingerprint.size_bytes = session.audio_metadata->file_size;
      fingerprint.modified_unix_ms = *modified;
      session.source_fingerprint = std::move(fingerprint);
    }
  }
  // The earlier version number is lost here, so any step that depends on it has to come before
  // this line.
  document.schema_version = kProjectSchemaVersion;
}

}  // namespace tolvane_engine
