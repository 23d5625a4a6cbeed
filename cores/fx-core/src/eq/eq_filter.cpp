/*
 * Creates and retunes EQ filters, clamping each request to a usable range before the coefficients
 * are designed. A retune replaces parameters and coefficients but leaves the running filter state
 * alone, so it can happen while audio plays.
 */
#include <algorithm>
#include <cmath>

#include "fx_core/biquad.hpp"

namespace fx_core {
namespace {

double finite_or(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

EqFilterParams clamped(const EqFilterParams& p, double rate) {
  EqFilterParams out;
  // NaN must be replaced first, since std::clamp would let it through. The rate is at least 8000
  // here, so the upper bound never falls below 3600.
  out.frequency_hz = std::clamp(finite_or(p.frequency_hz, 1000.0), 20.0, 0.45 * rate);
  out.gain_db = std::clamp(finite_or(p.gain_db, 0.0), -24.0, 24.0);
  out.q = std::clamp(finite_or(p.q, 0.707), 0.1, 24.0);
  out.kind = p.kind;
  return out;
}

bool same(const EqFilterParams& a, const EqFilterParams& b) {
  return a.frequency_hz == b.frequency_hz && a.gain_db == b.gain_db && a.q == b.q && a.kind == b.kind;
}

}  // namespace

EqFilter new_filter(float sample_rate, const EqFilterParams& params) noexcept {
  EqFilter f;
  f.sample_rate = std::clamp(std::isfinite(sample_rate) ? static_cast<double>(sample_rate) : 48000.0, 8000.0, 384000.0);
  f.params = clamped(params, f.sample_rate);
  f.coefficients = build_eq_biquad(f.params, f.sample_rate);
  return f;
}

void update_filter(EqFilter& filter, const EqFilterParams& params) noexcept {
  const EqFilterParams next = clamped(params, filter.sample_rate);
  // Compares clamped values, so moving a gain request from 30 to 40 dB costs no redesign: both
  // become 24.
  if (same(next, filter.params)) return;
  filter.params = next;
  filter.coefficients = build_eq_biquad(next, filter.sample_rate);
}

}  // namespace fx_core
