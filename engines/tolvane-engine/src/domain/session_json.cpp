/*
 * Converts the session's records to JSON values and back. Each writer pushes its members under
 * fixed keys; the matching reader lists the same keys in a table that ties them to the fields of a
 * fresh record, and read_record fills it from the value. A failed read leaves the reader at
 * TRY_VOID with the error, and the partly filled record is dropped. Larger records reuse the
 * functions of the ones they contain, so a key or type changed in one direction has to be changed
 * in the other as well.
 */
#include "tolvane_engine/domain/session_json.hpp"

#include <cmath>

#include "score_core/json_record.hpp"

namespace tolvane_engine {

using json_core::Value;
using score_core::field;
using score_core::FieldRead;
using score_core::finite_f32;
using score_core::finite_f64;
using score_core::optional_field;
using score_core::read_record;

namespace {

// Makes an owned string, so the view has to last only for the call.
Value text(std::string_view s) { return Value::string(std::string(s)); }

// std::map iterates in key order, so equal maps give the same member order whatever order they
// were filled in.
Value sorted_object(const std::map<std::string, Value>& members) {
  Value out = Value::object();
  for (const auto& [key, value] : members) out.push(key, value);
  return out;
}

// The read_object result serves only as a type check; the members are then taken from value
// itself. Keys and values are copied into the map, and emplace would keep the first value of a
// repeated key.
json_core::Read<std::map<std::string, Value>> read_extensions(const Value& value) {
  auto object = json_core::read_object(value, "a map");
  if (!object) return base_core::unexpected(std::move(object).error());
  std::map<std::string, Value> out;
  for (const json_core::Member* member : value.sorted_members()) out.emplace(member->key, member->value);
  return out;
}

}  // namespace

// Enums are written as their names, not as numbers, so reordering the enumerators leaves saved
// data readable while renaming one does not.
Value to_json(InputKind kind) { return text(to_string(kind)); }
Value to_json(AuditionMode mode) { return text(to_string(mode)); }

Value to_json(const LoopRegion& r) {
  Value out = Value::object();
  out.push("startMs", Value::u64(r.start_ms));
  out.push("endMs", Value::u64(r.end_ms));
  out.push("enabled", Value::boolean(r.enabled));
  return out;
}

Value to_json(const PracticeSettings& r) {
  Value out = Value::object();
  out.push("synthVolume", finite_f32(r.synth_volume, 0.92f));
  out.push("synthMuted", Value::boolean(r.synth_muted));
  out.push("synthSolo", Value::boolean(r.synth_solo));
  out.push("metronomeEnabled", Value::boolean(r.metronome_enabled));
  out.push("metronomeVolume", finite_f32(r.metronome_volume, 0.65f));
  out.push("auditionMode", to_json(r.audition_mode));
  out.push("speed", finite_f64(r.speed, 1.0));
  // A missing loop is written as null rather than left out, so the key is present either way.
  out.push("loopRegion", r.loop_region ? to_json(*r.loop_region) : Value::null());
  return out;
}

Value to_json(const MixerStemState& r) {
  Value out = Value::object();
  out.push("id", Value::string(r.id));
  out.push("kind", Value::string(r.kind));
  out.push("label", Value::string(r.label));
  out.push("volume", finite_f32(r.volume, 1.0f));
  out.push("muted", Value::boolean(r.muted));
  out.push("solo", Value::boolean(r.solo));
  out.push("durationMs", Value::u64(r.duration_ms));
  // A missing confidence and a NaN or infinite one both become null, so a non-finite value comes
  // back as no confidence at all. The volume above gets a number instead, since it has no empty
  // state.
  const bool has_confidence = r.confidence && std::isfinite(*r.confidence);
  out.push("confidence", has_confidence ? Value::f32(*r.confidence) : Value::null());
  return out;
}

Value to_json(const MixerState& r) {
  Value stems = Value::array();
  // Stems keep their order in the array.
  for (const auto& stem : r.stems) stems.push(to_json(stem));
  Value out = Value::object();
  out.push("masterVolume", finite_f32(r.master_volume, 1.0f));
  out.push("stems", std::move(stems));
  return out;
}

Value to_json(const AnalysisOptions& r) {
  // The numbers passed along with sensitivity and strength come from a default-constructed record,
  // so they follow the struct's defaults when those change. The other writers pass literals, which
  // have to be kept in step by hand.
  const AnalysisOptions defaults;
  Value out = Value::object();
  out.push("autoSeparate", Value::boolean(r.auto_separate));
  out.push("sensitivity", finite_f32(r.sensitivity, defaults.sensitivity));
  out.push("quantization", Value::string(r.quantization));
  out.push("quantizeStrength", finite_f32(r.quantize_strength, defaults.quantize_strength));
  return out;
}

Value to_json(const AnalysisModelStatus& r) {
  Value out = Value::object();
  out.push("backend", Value::string(r.backend));
  out.push("modelName", Value::string(r.model_name));
  out.push("available", Value::boolean(r.available));
  out.push("detail", Value::string(r.detail));
  return out;
}

Value to_json(const AudioMetadata& r) {
  Value out = Value::object();
  out.push("path", Value::string(r.path));
  out.push("durationMs", Value::u64(r.duration_ms));
  // The sample rate and channel count are widened to 64 bits here, while the reader takes them
  // back with read_u32 and read_usize.
  out.push("sampleRate", Value::u64(r.sample_rate));
  out.push("channels", Value::u64(r.channels));
  out.push("format", Value::string(r.format));
  out.push("fileSize", Value::u64(r.file_size));
  // An unknown modification time is null, which keeps it apart from a real time of 0.
  out.push("sourceModifiedUnixMs", r.source_modified_unix_ms ? Value::u64(*r.source_modified_unix_ms) : Value::null());
  return out;
}

Value to_json(const WaveformPoint& r) {
  Value out = Value::object();
  out.push("offsetMs", Value::u64(r.offset_ms));
  out.push("min", finite_f32(r.min, 0.0f));
  out.push("max", finite_f32(r.max, 0.0f));
  out.push("rms", finite_f32(r.rms, 0.0f));
  return out;
}

// Writes one resolution of the waveform, its points nested as objects in their stored order.
Value to_json(const WaveformLevel& r) {
  Value points = Value::array();
  for (const auto& p : r.points) points.push(to_json(p));
  Value out = Value::object();
  out.push("msPerPoint", finite_f32(r.ms_per_point, 0.0f));
  out.push("samplesPerPoint", Value::u64(r.samples_per_point));
  out.push("points", std::move(points));
  return out;
}

Value to_json(const SourceFingerprint& r) {
  Value out = Value::object();
  out.push("sizeBytes", Value::u64(r.size_bytes));
  out.push("modifiedUnixMs", Value::u64(r.modified_unix_ms));
  out.push("sha256", r.sha256 ? Value::string(*r.sha256) : Value::null());
  // Extensions stay nested under their own key, while the extra members below go beside the known
  // ones at the top level.
  out.push("extensions", sorted_object(r.extensions));
  // Puts back the members the reader set aside, so keys this code does not know survive a load and
  // save. A record read with an added "note" member is written with "note" after "extensions". The
  // known keys above must not be put in extra_members, or they would be pushed a second time.
  for (const auto& [key, value] : r.extra_members) out.push(key, value);
  return out;
}

// Matches against kInputKindNames while the writer uses to_string(), so the two must agree for a
// value to survive the round trip.
json_core::Read<InputKind> input_kind_from_json(const Value& value) {
  return score_core::enum_reader<InputKind>(kInputKindNames)(value);
}

// Also serves as the field reader for auditionMode in the practice settings.
json_core::Read<AuditionMode> audition_mode_from_json(const Value& value) {
  return score_core::enum_reader<AuditionMode>(kAuditionModeNames)(value);
}

// The three members are read independently and startMs is not compared with endMs: 500 and 200
// come through as they stand, and the order is left to the caller.
json_core::Read<LoopRegion> loop_region_from_json(const Value& value) {
  LoopRegion out;
  // The entries refer to the fields of out, so out has to be declared first and stay in place
  // until read_record has run.
  const FieldRead fields[] = {
      field("startMs", out.start_ms, json_core::read_u64),
      field("endMs", out.end_ms, json_core::read_u64),
      field("enabled", out.enabled, json_core::read_bool),
  };
  TRY_VOID(read_record(value, "struct LoopRegion", fields));
  return out;
}

json_core::Read<PracticeSettings> practice_settings_from_json(const Value& value) {
  PracticeSettings out;
  // Nested values use the readers above as field readers. Only loopRegion goes through
  // optional_field, to match the null its writer puts for no loop.
  const FieldRead fields[] = {
      field("synthVolume", out.synth_volume, json_core::read_f32),
      field("synthMuted", out.synth_muted, json_core::read_bool),
      field("synthSolo", out.synth_solo, json_core::read_bool),
      field("metronomeEnabled", out.metronome_enabled, json_core::read_bool),
      field("metronomeVolume", out.metronome_volume, json_core::read_f32),
      field("auditionMode", out.audition_mode, audition_mode_from_json),
      field("speed", out.speed, json_core::read_f64),
      optional_field("loopRegion", out.loop_region, loop_region_from_json),
  };
  TRY_VOID(read_record(value, "struct PracticeSettings", fields));
  return out;
}

json_core::Read<MixerStemState> mixer_stem_state_from_json(const Value& value) {
  MixerStemState out;
  // confidence is the one optional entry, matching the null written for a missing or non-finite
  // value.
  const FieldRead fields[] = {
      field("id", out.id, json_core::read_string),
      field("kind", out.kind, json_core::read_string),
      field("label", out.label, json_core::read_string),
      field("volume", out.volume, json_core::read_f32),
      field("muted", out.muted, json_core::read_bool),
      field("solo", out.solo, json_core::read_bool),
      field("durationMs", out.duration_ms, json_core::read_u64),
      optional_field("confidence", out.confidence, json_core::read_f32),
  };
  TRY_VOID(read_record(value, "struct MixerStemState", fields));
  return out;
}

json_core::Read<MixerState> mixer_state_from_json(const Value& value) {
  MixerState out;
  // list_reader turns the reader of one stem into a reader of the whole array.
  const FieldRead fields[] = {
      field("masterVolume", out.master_volume, json_core::read_f32),
      field("stems", out.stems, score_core::list_reader(mixer_stem_state_from_json)),
  };
  TRY_VOID(read_record(value, "struct MixerState", fields));
  return out;
}

json_core::Read<AnalysisOptions> analysis_options_from_json(const Value& value) {
  AnalysisOptions out;  // every member defaults when absent
  // The trailing false marks a member as not required: a value holding only "sensitivity" sets
  // that field and leaves the other three at the struct's own initial values. The writer still
  // puts out all four.
  const FieldRead fields[] = {
      field("autoSeparate", out.auto_separate, json_core::read_bool, false),
      field("sensitivity", out.sensitivity, json_core::read_f32, false),
      field("quantization", out.quantization, json_core::read_string, false),
      field("quantizeStrength", out.quantize_strength, json_core::read_f32, false),
  };
  TRY_VOID(read_record(value, "struct AnalysisOptions", fields));
  return out;
}

json_core::Read<AnalysisModelStatus> analysis_model_status_from_json(const Value& value) {
  AnalysisModelStatus out;
  const FieldRead fields[] = {
      field("backend", out.backend, json_core::read_string),
      field("modelName", out.model_name, json_core::read_string),
      field("available", out.available, json_core::read_bool),
      field("detail", out.detail, json_core::read_string),
  };
  TRY_VOID(read_record(value, "struct AnalysisModelStatus", fields));
  return out;
}

json_core::Read<AudioMetadata> audio_metadata_from_json(const Value& value) {
  AudioMetadata out;
  // Only the modification time may be empty; a new member added here without the false flag would
  // make previously saved metadata unreadable.
  const FieldRead fields[] = {
      field("path", out.path, json_core::read_string),
      field("durationMs", out.duration_ms, json_core::read_u64),
      field("sampleRate", out.sample_rate, json_core::read_u32),
      field("channels", out.channels, json_core::read_usize),
      field("format", out.format, json_core::read_string),
      field("fileSize", out.file_size, json_core::read_u64),
      optional_field("sourceModifiedUnixMs", out.source_modified_unix_ms, json_core::read_u64),
  };
  TRY_VOID(read_record(value, "struct AudioMetadata", fields));
  return out;
}

json_core::Read<WaveformPoint> waveform_point_from_json(const Value& value) {
  WaveformPoint out;
  // The minimum, maximum and rms are taken as they are, with no check that they agree with each
  // other.
  const FieldRead fields[] = {
      field("offsetMs", out.offset_ms, json_core::read_u64),
      field("min", out.min, json_core::read_f32),
      field("max", out.max, json_core::read_f32),
      field("rms", out.rms, json_core::read_f32),
  };
  TRY_VOID(read_record(value, "struct WaveformPoint", fields));
  return out;
}

json_core::Read<WaveformLevel> waveform_level_from_json(const Value& value) {
  WaveformLevel out;
  // The points go through the single-point reader above, so a change to that record's keys affects
  // saved levels too.
  const FieldRead fields[] = {
      field("msPerPoint", out.ms_per_point, json_core::read_f32),
      field("samplesPerPoint", out.samples_per_point, json_core::read_usize),
      field("points", out.points, score_core::list_reader(waveform_point_from_json)),
  };
  TRY_VOID(read_record(value, "struct WaveformLevel", fields));
  return out;
}

json_core::Read<SourceFingerprint> source_fingerprint_from_json(const Value& value) {
  SourceFingerprint out;
  // A record without "extensions" reads as one with an empty map, while the size and modification
  // time are required.
  const FieldRead fields[] = {
      field("sizeBytes", out.size_bytes, json_core::read_u64),
      field("modifiedUnixMs", out.modified_unix_ms, json_core::read_u64),
      optional_field("sha256", out.sha256, json_core::read_string),
      field("extensions", out.extensions, read_extensions, false),
  };
  // The callback collects members the table does not list, for the writer to put back.
  // insert_or_assign keeps the last value if a key is handed over twice.
  TRY_VOID(read_record(value, "struct SourceFingerprint", fields,
                       [&out](const json_core::Member& m) { out.extra_members.insert_or_assign(m.key, m.value); }));
  return out;
}

}  // namespace tolvane_engine
