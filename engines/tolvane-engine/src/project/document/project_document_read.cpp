// Reading project.json: the text becomes a tree first, so a key given twice counts with its
// last value and the members of each record are taken in ascending key order.
#include "json_core/parse.hpp"
#include "json_members.hpp"
#include "session_json_bridge.hpp"
#include "json_fault_words.hpp"

namespace tolvane_engine {
namespace {

using json_core::Member;
using json_core::Read;
using json_core::Value;
namespace pj = project_json;

// The first item that fails ends the whole read with its error; no partial list is returned.
template <class T, class Reader>
Read<std::vector<T>> read_list(const Value& v, Reader&& reader) {
  const json_core::Array* items = TRY(json_core::read_array(v));
  std::vector<T> out;
  out.reserve(items->size());
  for (const auto& item : *items) out.push_back(TRY(reader(item)));
  return out;
}

Read<std::optional<std::string>> optional_string(const Value& v) {
  return json_core::read_optional(v, json_core::read_string);
}

// No member is required: an absent key leaves the default of `TolvaneProjectWorkspace`. Unknown
// keys are kept in `extra_members`, so a later write gives them back.
Read<TolvaneProjectWorkspace> read_workspace(const Value& v) {
  TRY(json_core::read_object(v, "struct TolvaneProjectWorkspace"));
  TolvaneProjectWorkspace w;
  // Key order also decides which error is reported: if "autoScroll" and "practice" are both bad,
  // the one for "autoScroll" is returned, wherever they stand in the text.
  for (const Member* m : v.sorted_members()) {
    const std::string& k = m->key;
    if (k == "playbackPositionMs") w.playback_position_ms = TRY(json_core::read_u64(m->value));
    else if (k == "practice") w.practice = TRY(json_core::read_optional(m->value, pj::read_practice));
    else if (k == "autoScroll") w.auto_scroll = TRY(json_core::read_bool(m->value));
    else if (k == "extensions") w.extensions = TRY(pj::read_extensions(m->value));
    else w.extra_members.emplace(k, pj::canonical(m->value));
  }
  return w;
}

// Like the workspace, a session has no required member, so an empty object yields a default
// session.
Read<TolvaneProjectSession> read_session(const Value& v) {
  TRY(json_core::read_object(v, "struct TolvaneProjectSession"));
  TolvaneProjectSession s;
  for (const Member* m : v.sorted_members()) {
    const std::string& k = m->key;
    const Value& x = m->value;
    // The keys must match those that `session_json` writes. A key written there but not handled
    // here would land in `extra_members` and be pushed a second time on the next save.
    if (k == "inputKind") s.input_kind = TRY(pj::read_input_kind(x));
    else if (k == "sourcePath") s.source_path = TRY(optional_string(x));
    else if (k == "sourceRelativePath") s.source_relative_path = TRY(optional_string(x));
    else if (k == "sourceModifiedUnixMs") s.source_modified_unix_ms = TRY(json_core::read_optional(x, json_core::read_u64));
    else if (k == "sourceFingerprint") s.source_fingerprint = TRY(json_core::read_optional(x, pj::read_fingerprint));
    else if (k == "sourceName") s.source_name = TRY(optional_string(x));
    else if (k == "audioMetadata") s.audio_metadata = TRY(json_core::read_optional(x, pj::read_audio_metadata));
    else if (k == "waveform") s.waveform = TRY(read_list<WaveformPoint>(x, pj::read_waveform_point));
    else if (k == "waveformLevels") s.waveform_levels = TRY(read_list<WaveformLevel>(x, pj::read_waveform_level));
    else if (k == "score") s.score = TRY(json_core::read_optional(x, pj::read_score));
    else if (k == "modelStatus") s.model_status = TRY(pj::read_model_status(x));
    else if (k == "mixerState") s.mixer = TRY(pj::read_mixer(x));
    else if (k == "extensions") s.extensions = TRY(pj::read_extensions(x));
    else s.extra_members.emplace(k, pj::canonical(x));
  }
  return s;
}

Read<TolvaneProject> read_project(const Value& v) {
  TRY(json_core::read_object(v, "struct TolvaneProject"));
  TolvaneProject p;
  // A flag is needed because a default session cannot be told from one that was read.
  bool has_session = false;
  for (const Member* m : v.sorted_members()) {
    const std::string& k = m->key;
    if (k == "session") {
      p.session = TRY(read_session(m->value));
      has_session = true;
    } else if (k == "analysisOptions") p.analysis_options = TRY(pj::read_analysis_options(m->value));
    else if (k == "workspace") p.workspace = TRY(read_workspace(m->value));
    else if (k == "extensions") p.extensions = TRY(pj::read_extensions(m->value));
    else p.extra_members.emplace(k, pj::canonical(m->value));
  }
  // Tested after the loop, so a bad value in another member, such as "analysisOptions", is
  // reported before a missing session.
  if (!has_session) return base_core::unexpected(json_core::missing_field("session", v));
  return p;
}

Read<TolvaneProjectDocument> read_document(const Value& v) {
  TRY(json_core::read_object(v, "struct TolvaneProjectDocument"));
  TolvaneProjectDocument d;
  // A document without "appVersion" should end up with empty text and not with whatever a new
  // document starts with.
  d.app_version.clear();
  bool has_project = false;
  for (const Member* m : v.sorted_members()) {
    const std::string& k = m->key;
    if (k == "schemaVersion") d.schema_version = TRY(json_core::read_u32(m->value));
    else if (k == "product") d.product = TRY(json_core::read_string(m->value));
    else if (k == "appVersion") d.app_version = TRY(json_core::read_string(m->value));
    else if (k == "createdAt") d.created_at = TRY(json_core::read_string(m->value));
    else if (k == "savedAt") d.saved_at = TRY(json_core::read_string(m->value));
    else if (k == "project") {
      d.project = TRY(read_project(m->value));
      has_project = true;
    } else if (k == "extensions") d.extensions = TRY(pj::read_extensions(m->value));
    else d.extra_members.emplace(k, pj::canonical(m->value));
  }
  // "project" is the one member whose absence is reported here; `parse_project_document` has
  // already insisted on "product" and "schemaVersion".
  if (!has_project) return base_core::unexpected(json_core::missing_field("project", v));
  return d;
}

}  // namespace

// Goes from text to tree, then tests product and version on the tree, and only then reads the
// records. Values are not repaired on the way: `sanitize_project_document` is a separate step for
// the caller.
base_core::expected<TolvaneProjectDocument, ProjectError> parse_project_document(std::string_view bytes) {
  using C = ProjectErrorCode;
  auto tree = json_core::parse(bytes);
  if (!tree) {
    // The error carries two texts: the reader's own message as a parameter and the phrase from
    // `json_fault_words` for the user.
    return base_core::unexpected(
        project_error(C::InvalidProjectJson, {tree.error().to_string()}, json_fault_words(tree.error())));
  }
  // Looked up before the records are read, so that a foreign or newer document is named as such
  // and does not fail on some member whose form differs.
  const Value* product = tree->find("product");
  if (product == nullptr || !product->is_string()) return base_core::unexpected(project_error(C::ProductMissing));
  if (product->as_string() != "tolvane")
    return base_core::unexpected(project_error(C::ForeignProduct, {product->as_string()}));
  const Value* schema = tree->find("schemaVersion");
  // A version of another kind, such as the string "1", is treated like a missing one.
  if (schema == nullptr || schema->kind() != json_core::Kind::UInt)
    return base_core::unexpected(project_error(C::SchemaVersionMissing));
  // Compared at 64 bits, before `read_document` narrows it to 32: 4294967297 is thus reported as
  // too new and not as a bad number.
  if (schema->as_u64() > kProjectSchemaVersion)
    return base_core::unexpected(project_error(
        C::SchemaTooNew, {std::to_string(schema->as_u64()), std::to_string(kProjectSchemaVersion)}));
  auto document = read_document(*tree);
  if (!document) {
    return base_core::unexpected(
        project_error(C::InvalidProjectData, {document.error().message()}, json_fault_words(document.error())));
  }
  // Product and upper version limit have already passed on the tree; what this call adds is the
  // refusal of version 0.
  TRY_VOID(check_project_product(*document));
  return std::move(document).value();
}

}  // namespace tolvane_engine
