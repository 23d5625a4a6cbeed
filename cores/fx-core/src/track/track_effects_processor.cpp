/*
 * Runs one track's EQ, compressor and bypass fade, gliding towards new settings instead of
 * jumping. update only moves targets; process then glides the EQ and compressor parameters once
 * per sixteen frames and the enable and wet amounts on each frame. A processor that has only ever
 * had neutral settings stays idle and returns its input untouched. Both create and reset start
 * with each glide at its target.
 */
#include <algorithm>
#include <cmath>

#include "base_core/numeric.hpp"
#include "fx_core/track_effects.hpp"

namespace fx_core {
namespace {

// block_decay_ is raised to this power, so the glide speed stays the same if the block length
// changes.
constexpr std::uint64_t kBlock = 16;

// One-pole coefficient for a time constant; exactly 1 when the constant is under 2^-23 frames.
float one_pole(double seconds, float rate) {
  const double frames = seconds * std::max(static_cast<double>(rate), 1.0);
  if (frames <= 0x1p-23) return 1.0f;
  // 8 ms at 48000 Hz is 384 frames, a step of about 0.0026.
  return static_cast<float>(1.0 - std::exp(-1.0 / frames));
}

SmoothedParam settled(float value, float coefficient) { return {value, value, coefficient}; }

// All conditions must hold: an enabled compressor ends idling even while bypassed, so its state
// can follow the signal.
bool is_idle(const TrackEffects& s) {
  return s.low_shelf_gain_db == 0.0f && s.middle_gain_db == 0.0f && s.high_shelf_gain_db == 0.0f && s.bypassed &&
         !s.compressor_enabled;
}

bool same(const TrackEffects& a, const TrackEffects& b) {
  return a.schema_version == b.schema_version && a.low_shelf_gain_db == b.low_shelf_gain_db &&
         a.middle_gain_db == b.middle_gain_db && a.high_shelf_gain_db == b.high_shelf_gain_db &&
         a.compressor == b.compressor && a.compressor_enabled == b.compressor_enabled && a.bypassed == b.bypassed;
}

// The index order here has to match gain_of, filters_ and eq_gains_.
EqFilterParams band(int i, float gain_db) {
  switch (i) {
    case 0:
      return {120.0, gain_db, 0.707, BiquadKind::LowShelf};
    case 1:
      return {1000.0, gain_db, 0.8, BiquadKind::Peaking};
    default:
      return {8000.0, gain_db, 0.707, BiquadKind::HighShelf};
  }
}

float gain_of(const TrackEffects& s, int i) {
  return i == 0 ? s.low_shelf_gain_db : i == 1 ? s.middle_gain_db : s.high_shelf_gain_db;
}

// smooth_block rebuilds CompressorSettings from these positions, so both must keep the same order.
float compressor_field(const CompressorSettings& c, int i) {
  const float fields[] = {c.threshold_db, c.ratio, c.attack_ms, c.release_ms, c.knee_db, c.makeup_db};
  return fields[i];
}

using base_core::finite_or_zero;

// Near its target a float glide stalls once a step is below half a unit in the last place,
// which for targets like 1 or 6 happens before the snap distance; a stalled glide snaps too.

// One ramp step with the snap to the target.
float ramp(SmoothedParam& p) {
  if (p.current == p.target) return p.current;
  const float before = p.current;
  p.current += (p.target - p.current) * p.coefficient;
  if (std::fabs(p.current - p.target) <= 1e-6f || p.current == before) p.current = p.target;
  return p.current;
}

// Sixteen frames of glide at once; true when the value moved.
bool glide_block(SmoothedParam& p, float decay) {
  const float before = p.current;
  // The remaining distance shrinks by decay. At 48000 Hz decay is about 0.973, so a glide from 0
  // to 6 dB covers about 0.16 dB in its first block.
  float next = p.target + (p.current - p.target) * decay;
  // The tolerance grows with the target because float spacing does: near a release of 120 it is
  // 0.00012, not 0.000001.
  if (std::isfinite(p.target) &&
      (std::fabs(next - p.target) <= std::max(std::fabs(p.target), 1.0f) * 1e-6f || next == before)) {
    next = p.target;
  }
  p.current = next;
  return next != before;
}

}  // namespace

base_core::expected<TrackEffectsProcessor, TrackEffectsError> TrackEffectsProcessor::create(float sample_rate,
                                                                                             const TrackEffects& s) {
  TRY_VOID(validate_track_effects(s));
  // NaN fails both range comparisons, so it needs the separate finite test.
  if (!std::isfinite(sample_rate) || sample_rate < 8000.0f || sample_rate > 384000.0f) {
    return base_core::unexpected(TrackEffectsError{"sample rate"});
  }
  TrackEffectsProcessor p;
  p.sample_rate_ = sample_rate;
  // EQ and compressor parameters use 12 ms and move per block through block_decay_; enable_ and
  // wet_ use 8 ms and move per frame.
  const float smooth = one_pole(0.012, sample_rate);
  const float ramp8 = one_pole(0.008, sample_rate);
  p.block_decay_ = std::pow(1.0f - smooth, static_cast<float>(kBlock));
  for (int i = 0; i < 3; ++i) {
    p.filters_[i] = new_filter(sample_rate, band(i, gain_of(s, i)));
    p.eq_gains_[i] = settled(gain_of(s, i), smooth);
  }
  p.core_ = make_compressor(sample_rate, s.compressor);
  for (int i = 0; i < 6; ++i) p.compressor_[i] = settled(compressor_field(s.compressor, i), smooth);
  p.enable_ = settled(s.compressor_enabled ? 1.0f : 0.0f, ramp8);
  p.wet_ = settled(s.bypassed ? 0.0f : 1.0f, ramp8);
  p.settings_ = s;
  p.idle_ = is_idle(s);
  return p;
}

base_core::expected<void, TrackEffectsError> TrackEffectsProcessor::update(const TrackEffects& s) noexcept {
  TRY_VOID(validate_track_effects(s));
  // Returning early also leaves any glide in progress undisturbed.
  if (same(s, settings_)) return {};
  // Once active a processor stays active: its state may still ring out.
  idle_ = idle_ && is_idle(s);
  // Only targets change here, so an update in the middle of a glide bends it from its present
  // value without a step.
  for (int i = 0; i < 3; ++i) eq_gains_[i].target = gain_of(s, i);
  for (int i = 0; i < 6; ++i) compressor_[i].target = compressor_field(s.compressor, i);
  enable_.target = s.compressor_enabled ? 1.0f : 0.0f;
  wet_.target = s.bypassed ? 0.0f : 1.0f;
  settings_ = s;
  return {};
}

void TrackEffectsProcessor::reset() noexcept {
  for (int i = 0; i < 3; ++i) {
    // Rebuilding from settings_ drops the old signal and sets the coefficients to the final gain,
    // in line with the settled glide below.
    filters_[i] = new_filter(sample_rate_, band(i, gain_of(settings_, i)));
    eq_gains_[i].current = eq_gains_[i].target = gain_of(settings_, i);
  }
  core_ = make_compressor(sample_rate_, settings_.compressor);
  for (int i = 0; i < 6; ++i) compressor_[i].current = compressor_[i].target = compressor_field(settings_.compressor, i);
  enable_.current = enable_.target = settings_.compressor_enabled ? 1.0f : 0.0f;
  wet_.current = wet_.target = settings_.bypassed ? 0.0f : 1.0f;
  // Makes the next active frame begin a new block.
  countdown_ = 0;
}

void TrackEffectsProcessor::smooth_block() noexcept {
  for (int i = 0; i < 3; ++i) {
    if (glide_block(eq_gains_[i], block_decay_)) {
      // Starts from the clamped parameters already in the filter and changes only the gain;
      // update_filter keeps the filter's memory, so the sound is not interrupted.
      EqFilterParams p = filters_[i].params;
      p.gain_db = eq_gains_[i].current;
      update_filter(filters_[i], p);
    }
  }
  bool moved = false;
  // glide_block stands on the left of || so it runs for each parameter; the other way round, the
  // first one that moved would stop the rest from gliding.
  for (SmoothedParam& p : compressor_) moved = glide_block(p, block_decay_) || moved;
  if (moved) {
    // Changes parameters in place, so the gain reduction reached so far is kept.
    compressor_params(core_, CompressorSettings{compressor_[0].current, compressor_[1].current, compressor_[2].current,
                                                compressor_[3].current, compressor_[4].current, compressor_[5].current});
  }
}

std::pair<float, float> TrackEffectsProcessor::process(float left, float right) noexcept {
  if (idle_) return {left, right};
  // Smoothing runs on the first frame of a block, then not for the next fifteen.
  if (countdown_ == 0) {
    smooth_block();
    countdown_ = kBlock;
  }
  --countdown_;
  // The untouched input is kept for full bypass, which returns it bit for bit; the cleaned copy
  // feeds the filters, whose feedback would hold on to a NaN.
  const float raw_left = left;
  const float raw_right = right;
  left = finite_or_zero(left);
  right = finite_or_zero(right);

  float l = left;
  float r = right;
  // The bands run in series, and they run even when wet is 0, so lifting bypass fades into filters
  // that have already followed the signal.
  for (EqFilter& f : filters_) {
    l = static_cast<float>(f.left.step(f.coefficients, l));
    r = static_cast<float>(f.right.step(f.coefficients, r));
  }
  const float gain = compressor_step(core_, l, r);
  // The compressor measures even while disabled, and enable_ fades its gain in from 1. With gain
  // 0.5 and enable at 0.25 the applied gain is 0.875.
  const float applied = 1.0f + (gain - 1.0f) * ramp(enable_);
  l = finite_or_zero(l * applied);
  r = finite_or_zero(r * applied);

  const float wet = ramp(wet_);
  // Exact comparison works because ramp snaps onto its target, which is 0 or 1.
  if (wet == 0.0f) return {raw_left, raw_right};
  if (wet == 1.0f) return {l, r};
  return {left + wet * (l - left), right + wet * (r - right)};
}

}  // namespace fx_core
