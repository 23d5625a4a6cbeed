#pragma once
// The project document (project.json): its four records, their JSON form in both directions,
// the product and schema checks and the repairs made before a save.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base_core/expected.hpp"
#include "json_core/value.hpp"
#include "score_core/drum_score.hpp"
#include "tolvane_engine/domain/project_content.hpp"
#include "tolvane_engine/domain/session_records.hpp"
#include "tolvane_engine/project/project_error.hpp"

namespace tolvane_engine {

// Extension data and unknown members: keys in ascending byte order, nested objects likewise.
using JsonMembers = std::map<std::string, json_core::Value>;

struct TolvaneProjectWorkspace {
  std::uint64_t playback_position_ms = 0;
  std::optional<PracticeSettings> practice;
  bool auto_scroll = true;
  JsonMembers extensions;
  JsonMembers extra_members;
  bool operator==(const TolvaneProjectWorkspace&) const = default;
};

// The content the open project holds too, and what only the document keeps.
struct TolvaneProjectSession : ProjectContent {
  std::optional<std::string> source_relative_path;
  std::optional<std::uint64_t> source_modified_unix_ms;
  std::optional<SourceFingerprint> source_fingerprint;
  JsonMembers extensions;
  JsonMembers extra_members;
  bool operator==(const TolvaneProjectSession&) const = default;
};

struct TolvaneProject {
  TolvaneProjectSession session;
  AnalysisOptions analysis_options;
  TolvaneProjectWorkspace workspace;
  JsonMembers extensions;
  JsonMembers extra_members;
  bool operator==(const TolvaneProject&) const = default;
};

struct TolvaneProjectDocument {
  std::uint32_t schema_version = 2;
  std::string product = "tolvane";
  std::string app_version = "0.1.12";
  std::string created_at;
  std::string saved_at;
  TolvaneProject project;
  JsonMembers extensions;
  JsonMembers extra_members;
  bool operator==(const TolvaneProjectDocument&) const = default;
};

inline constexpr std::uint32_t kProjectSchemaVersion = 2;
inline constexpr std::string_view kAppVersion = "0.1.12";

// The only way a document is read: product and schema checked first, then the typed read.
base_core::expected<TolvaneProjectDocument, ProjectError> parse_project_document(std::string_view bytes);
// Product exactly "tolvane", schema 1 or 2.
base_core::expected<void, ProjectError> check_project_product(const TolvaneProjectDocument& document);
// Save-time repairs of options, mixer and fingerprint; sets schema 2.
void sanitize_project_document(TolvaneProjectDocument& document);
// Indented JSON, fixed member order, extensions then unknown members after each record's own.
std::string write_project_document(const TolvaneProjectDocument& document);
// The same document without any white space: what a save writes when the indented form would
// pass the document limit (a score near the event limit with an hour's waveform). Every reader
// of project.json reads both.
std::string write_project_document_compact(const TolvaneProjectDocument& document);

}  // namespace tolvane_engine
