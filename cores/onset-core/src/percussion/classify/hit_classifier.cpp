#include <algorithm>
#include <cmath>

#include "onset_core/classify.hpp"

namespace onset_core {

namespace {

constexpr float kTiny = 0x1p-23f;
// A tom's pitched body rings on; a snare's (often as strongly pitched, at 120-210 Hz) is choked
// by the wires within about 60 ms. Snares measure 0.06-0.15 here, toms 0.4-1.0.
constexpr float kTomMinBodySustain = 0.25f;
// Hats and crashes on a deep kick: their high rise is 9-12 % of the kick's low rise.
constexpr float kCymbalOnKickMinShare = 0.09f;
// A beater's click rises at 2.8-6.5 kHz but hardly above 7.5 kHz; over a ride or crash still
// ringing it read as a new stroke. Cymbals and hats struck with a kick rise there by 0.064 or more
// of their 2.8-6.5 kHz rise, a bare click by 0.002-0.07.
constexpr float kCymbalOnKickMinAirRise = 0.06f;

// The low band 38..95 ms after the onset: mean energies and the pitch of its strongest frame.
struct Tail {
  float e0 = 0, e1 = 0, e2 = 0;
  float pitch_hz = 0;
};

Tail tail_values(Records records, std::size_t w, std::uint32_t rate) {
  const std::size_t n = records.size();
  const double rate1 = std::max<double>(rate, 1.0);
  const auto offset = [&](double seconds, std::size_t at_least) {
    return std::max(static_cast<std::size_t>(std::round(rate1 * seconds / 256.0)), at_least);
  };
  const std::size_t a = std::min(w + offset(0.038, 5), n - 1);
  const std::size_t b = std::min(w + offset(0.095, 11), n - 1);
  Tail t;
  float best = 0.0f;
  bool found = false;
  for (std::size_t k = a; k <= b; ++k) {
    const FrameFeatures& r = records[k];
    t.e0 += r[field::E0];
    t.e1 += r[field::E1];
    t.e2 += r[field::E2];
    const float sum = r[field::E0] + r[field::E1] + r[field::E2];
    if (sum > best) {
      best = sum;
      t.pitch_hz = r[field::low_peak_hz];
      found = true;
    }
  }
  const auto count = static_cast<float>(b - a + 1);
  t.e0 /= count;
  t.e1 /= count;
  t.e2 /= count;
  if (!found) t.pitch_hz = records[w][field::low_peak_hz];
  return t;
}

}  // namespace

float tail_pitch_hz(Records records, std::size_t w, std::uint32_t rate) {
  return tail_values(records, w, rate).pitch_hz;
}

HitCandidates classify_percussion_hit(Records records, std::size_t w, const HitContext& ctx, float s,
                                      std::uint32_t rate) {
  const FrameFeatures p = build_peak_window(records, w);
  const Tail tail = tail_values(records, w, rate);
  const float sum_de0 = p[field::dE0], sum_de1 = p[field::dE1], sum_de2 = p[field::dE2];
  const float sum_de4 = p[field::dE4], sum_de6 = p[field::dE6];
  const float sum_dr2 = p[field::dR2], sum_dr4 = p[field::dR4], sum_dr6 = p[field::dR6];
  const float low_rise = sum_de0 + sum_de1;
  const float mid_rise = sum_de1 + sum_de2;
  const float hi_rise = p[field::dE5] + sum_de6;
  const float pk = tail.pitch_hz;

  const bool kick_like = tail.e0 > 0.014f && pk < 84.0f && tail.e0 >= 0.85f * tail.e2 && tail.e0 >= 0.9f * tail.e1 &&
                         (p[field::E0] > 0.02f || low_rise > 0.01f);
  const bool high_gate =
      ctx.high_found && sum_dr2 < 1.45f * sum_dr4 && p[field::R2] < 1.45f * p[field::R4];
  const auto cymbal = [&](bool with_kick) { return classify_cymbal(records, w, p, ctx.high_p90, with_kick, rate); };

  HitCandidates out;
  bool kick_added = false;
  bool tom_added = false;
  if (ctx.low_found && kick_like &&
      low_rise / std::fmax(sum_de2 + low_rise + sum_de4 + hi_rise, kTiny) >= 0.08f) {
    out.push({DrumKitPiece::Kick, std::fmax(ctx.low_strength, 0.62f)});
    kick_added = true;
  }

  const bool mid_stage = kick_added ? ctx.mid_found : (ctx.low_found || ctx.mid_found);
  [&] {
    if (!mid_stage) return;
    if (sum_de4 + mid_rise <= 0.004f) return;
    if (kick_added) {
      if (sum_de4 < 0.45f * low_rise) return;
      if (sum_de2 < 0.36f * low_rise && (sum_dr4 < 0.65f * sum_dr6 || high_gate)) return;
      if (sum_de2 >= 0.36f * low_rise && high_gate) return;
    } else if (high_gate) {
      return;
    }
    if (sum_de6 < 0.34f * mid_rise && sum_de4 < 0.42f * mid_rise && pk >= 80.0f && pk <= 290.0f &&
        mid_rise > 0.014f && !kick_added && p[field::low_peakiness] >= 2.2f &&
        body_sustain(records, w, rate) >= kTomMinBodySustain) {
      const DrumKitPiece tom =
          pk < 110.0f ? DrumKitPiece::LowTom : (pk < 152.0f ? DrumKitPiece::MidTom : DrumKitPiece::HighTom);
      out.push({tom, std::fmax(ctx.low_strength, ctx.mid_strength)});
      tom_added = true;
      return;
    }
    if (sum_de2 > 0.005f || (sum_de4 > 0.012f && p[field::snap_flatness] >= 0.24f)) {
      out.push({DrumKitPiece::Snare, std::fmax(ctx.mid_strength, 0.55f)});
    }
  }();
  const bool snare_added = out.count > 0 && out.items[out.count - 1].piece == DrumKitPiece::Snare;
  if (snare_added) {
    if (hi_rise > 0.002f && ctx.high_found &&
        (sum_dr6 / std::fmax(sum_dr4, kTiny) >= 2.95f - 0.45f * s ||
         (ctx.hat_median > 0.0f && sum_dr6 >= 0.92f * ctx.hat_median))) {
      out.push({cymbal(kick_added), ctx.high_strength});
    }
    return out;
  }

  if (hi_rise > 0.002f && ctx.high_found) {
    if (kick_added) {
      if (hi_rise >= kCymbalOnKickMinShare * low_rise && sum_dr6 >= kCymbalOnKickMinAirRise * p[field::dR5]) {
        out.push({cymbal(true), ctx.high_strength});
      }
    } else if (!(tom_added && hi_rise < 0.32f * (sum_de1 + sum_de2))) {
      out.push({cymbal(false), ctx.high_strength});
    }
  }

  if (out.count == 0) {
    if (kick_like || (sum_de0 >= sum_de2 && sum_de0 >= hi_rise && pk < 84.0f)) {
      out.push({DrumKitPiece::Kick, std::fmax(ctx.low_strength, ctx.mid_strength)});
    } else if (hi_rise >= 0.9f * (sum_de4 + sum_de2)) {
      out.push({cymbal(false), std::fmax(ctx.mid_strength, ctx.high_strength)});
    } else {
      out.push({DrumKitPiece::Snare, std::fmax(ctx.low_strength, ctx.mid_strength)});
    }
  }
  return out;
}

}  // namespace onset_core
