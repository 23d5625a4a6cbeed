/*
 * Checks a track effects record before use: the schema version first, then nine floats against
 * inclusive ranges in table order, stopping at the first failure. Values are refused, not clamped,
 * and the error holds just the setting's name, which to_string puts after a fixed prefix.
 */
#include <cmath>

#include "fx_core/track_effects.hpp"

namespace fx_core {
namespace {

// Inclusive; NaN and infinities fail every comparison and so are out of range. -0 equals 0.
bool within(float v, float lo, float hi) { return std::isfinite(v) && v >= lo && v <= hi; }

}  // namespace

std::string to_string(const TrackEffectsError& error) {
  return std::string("invalid track effects setting: ") + error.setting;
}

base_core::expected<void, TrackEffectsError> validate_track_effects(const TrackEffects& s) {
  struct Check {
    float value;
    float lo;
    float hi;
    const char* name;
  };
  // This comes before the ranges, so a record with version 2 and a NaN gain reports "schema
  // version".
  if (s.schema_version != 1) return base_core::unexpected(TrackEffectsError{"schema version"});
  const CompressorSettings& c = s.compressor;
  const Check checks[] = {
      {s.low_shelf_gain_db, -12.0f, 12.0f, "low shelf gain"},
      {s.middle_gain_db, -12.0f, 12.0f, "middle gain"},
      {s.high_shelf_gain_db, -12.0f, 12.0f, "high shelf gain"},
      {c.threshold_db, -60.0f, 0.0f, "compressor threshold"},
      {c.ratio, 1.0f, 20.0f, "compressor ratio"},
      {c.attack_ms, 0.1f, 200.0f, "compressor attack"},
      {c.release_ms, 1.0f, 2000.0f, "compressor release"},
      {c.knee_db, 0.0f, 24.0f, "compressor knee"},
      {c.makeup_db, -12.0f, 12.0f, "compressor makeup gain"},
  };
  for (const Check& check : checks) {
    // The name points to a string literal, so it stays valid after the local table is gone.
    if (!within(check.value, check.lo, check.hi)) return base_core::unexpected(TrackEffectsError{check.name});
  }
  return {};
}

}  // namespace fx_core
