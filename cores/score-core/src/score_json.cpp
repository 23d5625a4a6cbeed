/*
 * Turns scores into JSON trees and back. Writing goes from the score down to its meter and hits
 * and pushes members in a fixed order. Reading gives each struct a table of fields that one
 * read_record call fills, with nested values handed to the readers of their own types. Reading
 * checks types and integer widths but not musical limits, so a loaded score can hold a velocity of
 * 0 or an infinite tempo until normalize() runs.
 */
#include "score_core/score_json.hpp"

#include <cmath>

#include "score_core/json_record.hpp"

namespace score_core {

using json_core::Value;

Value to_json(const TimeSignature& signature) {
  Value out = Value::object();
  out.push("numerator", Value::u64(signature.numerator));
  out.push("denominator", Value::u64(signature.denominator));
  return out;
}

Value to_json(const DrumScoreEvent& event) {
  Value out = Value::object();
  out.push("id", Value::string(event.id));
  out.push("timestampMs", Value::u64(event.timestamp_ms));
  out.push("durationMs", Value::u64(event.duration_ms));
  out.push("piece", Value::string(std::string(to_string(event.piece))));
  out.push("articulation", Value::string(std::string(to_string(event.articulation))));
  out.push("velocity", Value::u64(event.velocity));
  // JSON has no NaN or infinity, so a non-finite confidence is written as 0, the value normalize()
  // would give it.
  out.push("confidence", finite_f32(event.confidence, 0.0f));
  out.push("source", Value::string(std::string(to_string(event.source))));
  return out;
}

Value to_json(const DrumScore& score) {
  Value events = Value::array();
  for (const auto& event : score.events) events.push(to_json(event));
  Value out = Value::object();
  out.push("title", Value::string(score.title));
  // A NaN or infinite tempo is written as 120, again matching normalize().
  out.push("tempoBpm", finite_f32(score.tempo_bpm, 120.0f));
  out.push("timeSignature", to_json(score.time_signature));
  out.push("durationMs", Value::u64(score.duration_ms));
  // Written only where bar 1 moved, so scores that start on 0 keep their stored form.
  if (score.bar_one_ms != 0) out.push("barOneMs", Value::u64(score.bar_one_ms));
  out.push("events", std::move(events));
  return out;
}

// Both numbers must be present and fit in 8 bits, so 256 is an error, but 5/6 is accepted here and
// becomes 4/4 only in normalize().
json_core::Read<TimeSignature> time_signature_from_json(const Value& value) {
  TimeSignature out;
  const FieldRead fields[] = {
      field("numerator", out.numerator, json_core::read_u8),
      field("denominator", out.denominator, json_core::read_u8),
  };
  TRY_VOID(read_record(value, "struct TimeSignature", fields));
  return out;
}

json_core::Read<DrumScoreEvent> drum_score_event_from_json(const Value& value) {
  DrumScoreEvent out;  // defaults: 90 ms, normal, confidence 1.0, manual
  // A false last argument marks an optional member: when it is absent, the default already in
  // `out` stays.
  const FieldRead fields[] = {
      field("id", out.id, json_core::read_string),
      field("timestampMs", out.timestamp_ms, json_core::read_u64),
      field("durationMs", out.duration_ms, json_core::read_u64, false),
      field("piece", out.piece, enum_reader<DrumKitPiece>(kPieceNames)),
      field("articulation", out.articulation, enum_reader<DrumArticulation>(kArticulationNames), false),
      field("velocity", out.velocity, json_core::read_u8),
      field("confidence", out.confidence, json_core::read_f32, false),
      field("source", out.source, enum_reader<DrumEventSource>(kSourceNames), false),
  };
  TRY_VOID(read_record(value, "struct DrumScoreEvent", fields));
  return out;
}

json_core::Read<DrumScore> drum_score_from_json(const Value& value) {
  DrumScore out;
  out.events.clear();
  // An absent barOneMs leaves bar 1 at 0, which is the case to_json leaves out, so both forms read
  // back alike.
  const FieldRead fields[] = {
      field("title", out.title, json_core::read_string),
      field("tempoBpm", out.tempo_bpm, json_core::read_f32),
      field("timeSignature", out.time_signature, time_signature_from_json, false),
      field("durationMs", out.duration_ms, json_core::read_u64),
      field("barOneMs", out.bar_one_ms, json_core::read_u64, false),
      field("events", out.events, list_reader(drum_score_event_from_json), false),
  };
  TRY_VOID(read_record(value, "struct DrumScore", fields));
  return out;
}

}  // namespace score_core
