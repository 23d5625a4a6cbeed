/*
 * Turns a project document into JSON text. `document_json` builds one tree from the inside out,
 * using the bridge's writers for nested records, and the two public functions differ only in how
 * they print it. Known members are pushed in a fixed order, with extensions and unknown members
 * closing each record.
 */
#include "json_core/write.hpp"
#include "json_members.hpp"
#include "session_json_bridge.hpp"

namespace tolvane_engine {
namespace {

using json_core::Value;
namespace pj = project_json;

// An absent value is written as null, so the key itself is always present.
Value optional_string(const std::optional<std::string>& s) { return s ? Value::string(*s) : Value::null(); }

// `writer` is called only when there is a record, so it never has to deal with an absent one.
template <class T, class Writer>
Value optional_record(const std::optional<T>& r, Writer&& writer) {
  return r ? writer(*r) : Value::null();
}

template <class T, class Writer>
Value list(const std::vector<T>& items, Writer&& writer) {
  Value out = Value::array();
  for (const auto& item : items) out.push(writer(item));
  return out;
}

// The keys are the ones `read_session` compares against, so a rename has to be made in both
// places. Some differ from the field, as "mixerState" does from `mixer`.
Value session_json(const TolvaneProjectSession& s) {
  Value v = Value::object();
  v.push("inputKind", pj::write_input_kind(s.input_kind));
  v.push("sourcePath", optional_string(s.source_path));
  v.push("sourceRelativePath", optional_string(s.source_relative_path));
  v.push("sourceModifiedUnixMs", s.source_modified_unix_ms ? Value::u64(*s.source_modified_unix_ms) : Value::null());
  v.push("sourceFingerprint", optional_record(s.source_fingerprint, pj::write_fingerprint));
  v.push("sourceName", optional_string(s.source_name));
  v.push("audioMetadata", optional_record(s.audio_metadata, pj::write_audio_metadata));
  v.push("waveform", list(s.waveform, pj::write_waveform_point));
  v.push("waveformLevels", list(s.waveform_levels, pj::write_waveform_level));
  v.push("score", optional_record(s.score, pj::write_score));
  v.push("modelStatus", pj::write_model_status(s.model_status));
  v.push("mixerState", pj::write_mixer(s.mixer));
  // Comes last so that members this code does not know follow the known ones.
  pj::push_extension_members(v, s.extensions, s.extra_members);
  return v;
}

Value workspace_json(const TolvaneProjectWorkspace& w) {
  Value v = Value::object();
  v.push("playbackPositionMs", Value::u64(w.playback_position_ms));
  v.push("practice", optional_record(w.practice, pj::write_practice));
  v.push("autoScroll", Value::boolean(w.auto_scroll));
  pj::push_extension_members(v, w.extensions, w.extra_members);
  return v;
}

}  // namespace

namespace {

// `project` is completed first, its own extensions included, because it is moved into the outer
// object below.
Value document_json(const TolvaneProjectDocument& d) {
  Value project = Value::object();
  project.push("session", session_json(d.project.session));
  project.push("analysisOptions", pj::write_analysis_options(d.project.analysis_options));
  project.push("workspace", workspace_json(d.project.workspace));
  pj::push_extension_members(project, d.project.extensions, d.project.extra_members);

  Value v = Value::object();
  // Writes the version the document carries, not the current constant; `sanitize_project_document`
  // is what brings it up to date.
  v.push("schemaVersion", Value::u64(d.schema_version));
  v.push("product", Value::string(d.product));
  v.push("appVersion", Value::string(d.app_version));
  v.push("createdAt", Value::string(d.created_at));
  v.push("savedAt", Value::string(d.saved_at));
  v.push("project", std::move(project));
  pj::push_extension_members(v, d.extensions, d.extra_members);
  return v;
}

}  // namespace

std::string write_project_document(const TolvaneProjectDocument& d) { return json_core::write_pretty(document_json(d)); }

// Holds the same members in the same order as the pretty form, so `parse_project_document` reads
// either.
std::string write_project_document_compact(const TolvaneProjectDocument& d) {
  return json_core::write_compact(document_json(d));
}

}  // namespace tolvane_engine
