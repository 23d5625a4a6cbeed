#pragma once
// The JSON form of the score, its meter and its hits (members in their fixed order).
#include "json_core/read.hpp"
#include "json_core/value.hpp"
#include "score_core/drum_score.hpp"

namespace score_core {

// Non-finite floats are written as normalizing would leave them (tempo 120, confidence 0).
json_core::Value to_json(const DrumScore& score);
json_core::Value to_json(const TimeSignature& signature);
json_core::Value to_json(const DrumScoreEvent& event);

// Read as written: nothing is clamped or sorted (normalize() does that).
json_core::Read<DrumScore> drum_score_from_json(const json_core::Value& value);
json_core::Read<TimeSignature> time_signature_from_json(const json_core::Value& value);
json_core::Read<DrumScoreEvent> drum_score_event_from_json(const json_core::Value& value);

}  // namespace score_core
