#pragma once
// The drum score: hits, meter, tempo, the invariants normalize() keeps, and beat arithmetic.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base_core/expected.hpp"
#include "score_core/drum_kinds.hpp"
#include "score_core/score_error.hpp"

namespace score_core {

struct TimeSignature {
  std::uint8_t numerator = 4;
  std::uint8_t denominator = 4;

  // Numerator at least 1 and a denominator among 1, 2, 4 ... 128.
  bool is_valid() const;
  // The signature, or InvalidTimeSignature carrying both numbers.
  static base_core::expected<TimeSignature, ScoreError> validate(std::uint8_t numerator, std::uint8_t denominator);
  // numerator × 4 ÷ denominator.
  static double quarter_beats_per_measure(std::uint8_t numerator, std::uint8_t denominator);
  bool operator==(const TimeSignature&) const = default;
};

struct DrumScoreEvent {
  std::string id;
  std::uint64_t timestamp_ms = 0;
  std::uint64_t duration_ms = 90;
  DrumKitPiece piece = DrumKitPiece::Kick;
  DrumArticulation articulation = DrumArticulation::Normal;
  std::uint8_t velocity = 100;
  float confidence = 1.0f;
  DrumEventSource source = DrumEventSource::Manual;

  // A hit with duration, velocity and confidence put within their limits.
  static DrumScoreEvent create(std::string id, std::uint64_t timestamp_ms, std::uint64_t duration_ms,
                               DrumKitPiece piece, DrumArticulation articulation, std::uint8_t velocity,
                               float confidence, DrumEventSource source);
  // Duration 1..10000, velocity 1..127, confidence 0..1 (0 when not finite).
  void apply_limits();
  // timestamp + duration, saturating.
  std::uint64_t end_ms() const;
  bool operator==(const DrumScoreEvent&) const = default;
};

// The tempos a score holds; normalize() clamps to them, and what is read from outside (a MIDI
// file's tempo map) is clamped the same way, so that its hits sit where its tempo says.
inline constexpr float kMinTempoBpm = 20.0f;
inline constexpr float kMaxTempoBpm = 320.0f;

struct DrumScore {
  std::string title = "Untitled groove";
  float tempo_bpm = 120.0f;
  TimeSignature time_signature{};
  std::uint64_t duration_ms = 0;
  // Where bar 1 begins: a recording's first downbeat rarely falls on its first sample. Hits
  // before it form a pickup bar; silence before it is no bar at all. Stored scores without it
  // start on 0.
  std::uint64_t bar_one_ms = 0;
  std::vector<DrumScoreEvent> events;

  // "Untitled groove", 120 BPM, 4/4, empty.
  static DrumScore default_score();
  // Placeholder of `bars` bars (at least 1) at a tempo clamped to 40..260.
  static DrumScore new_empty(std::string title, float tempo_bpm, std::uint64_t bars);

  // Clamps tempo, meter and hits, sorts hits by (time, piece, id bytes), raises the duration to the
  // last end, and moves bar 1 back by whole bars until no hit lies a bar or more before it.
  void normalize();
  // One quarter-note beat in ms at the tempo clamped to 20..320.
  double beat_ms() const;
  // One measure in ms.
  double measure_ms() const;
  // Measures the score spans, at least 1: the pickup bar when there is one (a hit before bar 1 by
  // more than lead_ms, as has_pickup), then bar 1 on to the duration.
  std::uint64_t measure_count(double lead_ms = 0.0) const;

  // Bars are numbered from 1 at bar_one_ms; 0 is the pickup bar, whose full length would start a
  // bar before bar 1 (before 0 ms when bar 1 starts early). A hit up to `lead_ms` before a bar
  // line is that bar's first beat: whole-millisecond times fall a fraction before most bar lines.
  double bar_start_ms(std::int64_t bar) const;
  std::int64_t bar_at(double time_ms, double lead_ms = 0.0) const;
  // Whether a hit comes before bar 1 by more than lead_ms; reads the first hit, so the score must
  // be normalized (hits in time order).
  bool has_pickup(double lead_ms = 0.0) const;
  // The number of the first bar charted: 0 with a pickup, else 1.
  std::int64_t first_bar(double lead_ms = 0.0) const;
  // A normalized copy snapped to a grid of `subdivisions` per beat (1..16), laid from bar 1, with
  // strength 0..1.
  base_core::expected<DrumScore, ScoreError> quantized(std::uint8_t subdivisions, float strength) const;

  bool operator==(const DrumScore&) const = default;
};

// The largest of `start` and every hit's saturated end.
std::uint64_t max_note_end(std::span<const DrumScoreEvent> events, std::uint64_t start);

}  // namespace score_core
