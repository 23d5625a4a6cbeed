#include "onset_core/frame_hits.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "base_core/numeric.hpp"
#include "onset_core/hit_velocity.hpp"

namespace onset_core {

using score_core::DrumKitPiece;
using score_core::DrumScoreEvent;

namespace {

// The bands a piece's level is read in (Hz): where it sounds and the other pieces struck with it
// sound least (a kick's body under the snare, a hat's air above the snare's wires).
struct LevelBand {
  float lo_hz;
  float hi_hz;
};
LevelBand level_band(DrumKitPiece piece) {
  switch (piece) {
    case DrumKitPiece::Kick: return {30.0f, 120.0f};
    case DrumKitPiece::Snare: return {150.0f, 5000.0f};
    case DrumKitPiece::LowTom:
    case DrumKitPiece::MidTom:
    case DrumKitPiece::HighTom: return {60.0f, 500.0f};
    case DrumKitPiece::ClosedHat:
    case DrumKitPiece::PedalHat: return {7000.0f, 16000.0f};
    case DrumKitPiece::OpenHat:
    case DrumKitPiece::Crash: return {4000.0f, 16000.0f};
    case DrumKitPiece::Ride: return {3000.0f, 12000.0f};
  }
  return {30.0f, 16000.0f};
}

// A stroke's level is its rise over what already sounded: the loudest of the frames of its attack
// less the frame before the net's peak spread.
constexpr std::size_t kAttackFrames = 3;
constexpr std::size_t kBeforeFrames = 2;
// Velocity = kForteVelocity x sqrt(level / the piece's reference), the reference being the upper
// tenth of its strokes in the song: a kit's sample level grows with the square of the velocity,
// and a drummer's loud strokes of a piece are forte.
constexpr float kForteVelocity = 105.0f;
constexpr double kReferenceShare = 0.9;
// How long each piece sounds on the page and in the synth, ms.
std::uint64_t hit_duration_ms(DrumKitPiece piece) {
  switch (piece) {
    case DrumKitPiece::OpenHat:
    case DrumKitPiece::Ride: return 250;
    case DrumKitPiece::Crash: return 1000;
    case DrumKitPiece::LowTom:
    case DrumKitPiece::MidTom:
    case DrumKitPiece::HighTom: return 200;
    default: return 90;
  }
}

float band_energy(const FrameSpectrogram& s, std::size_t k, std::size_t lo, std::size_t hi) {
  float sum = 0.0f;
  for (std::size_t b = lo; b < hi; ++b) sum += std::expm1(s.level(k, b) * 2.302585093f) * 0.01f;
  return sum;
}

float stroke_level(const FrameSpectrogram& s, DrumKitPiece piece, double frame) {
  if (s.frames == 0) return 0.0f;
  const LevelBand band = level_band(piece);
  std::size_t lo = 0;
  while (lo < kFrameBands && frame_band_centre_hz(lo) < band.lo_hz) ++lo;
  std::size_t hi = lo;
  while (hi < kFrameBands && frame_band_centre_hz(hi) <= band.hi_hz) ++hi;
  if (hi == lo) return 0.0f;
  const auto at = static_cast<std::size_t>(std::clamp(std::lround(frame), 0l, static_cast<long>(s.frames - 1)));
  float peak = 0.0f;
  for (std::size_t k = at; k < std::min(at + kAttackFrames, s.frames); ++k) peak = std::fmax(peak, band_energy(s, k, lo, hi));
  const float before = at >= kBeforeFrames ? band_energy(s, at - kBeforeFrames, lo, hi) : 0.0f;
  return std::fmax(peak - before, 0.1f * peak);
}

struct Found {
  double frame;
  float logit;
  std::size_t output;
};

float sigmoid(float x) { return 1.0f / (1.0f + std::exp(-x)); }

// Which outputs share one stroke: the snare's three, the hats' three, the ride's two and the three
// toms (the net splits a tom between two of them far more often than a drummer strikes two at
// once); the kick and the crash are families of their own.
std::size_t family_of(std::size_t output) {
  switch (output) {
    case 2:
    case 3: return 1;
    case 5:
    case 6: return 4;
    case 8: return 7;
    case 11:
    case 12: return 10;
    default: return output;
  }
}

}  // namespace

std::vector<FramePeak> pick_frame_peaks(std::span<const float> logits, FrameNetPicking picking) {
  std::vector<FramePeak> peaks;
  const std::size_t n = logits.size();
  for (std::size_t k = 0; k < n; ++k) {
    const float v = logits[k];
    if (!(v >= picking.threshold)) continue;
    const float left = k > 0 ? logits[k - 1] : -INFINITY;
    const float right = k + 1 < n ? logits[k + 1] : -INFINITY;
    if (!(v >= left && v > right)) continue;
    // The vertex of the parabola through the peak and its neighbours, on the probabilities: the
    // logits of a sure peak are too steep to place it between frames.
    double offset = 0.0;
    if (k > 0 && k + 1 < n) {
      const double a = sigmoid(left), b = sigmoid(v), c = sigmoid(right);
      const double curve = a - 2.0 * b + c;
      if (curve < 0.0) offset = std::clamp(0.5 * (a - c) / curve, -0.5, 0.5);
    }
    peaks.push_back({static_cast<double>(k) + offset, v});
  }
  std::vector<std::size_t> order(peaks.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) { return peaks[x].logit > peaks[y].logit; });
  std::vector<FramePeak> kept;
  for (const std::size_t i : order) {
    const bool near = std::any_of(kept.begin(), kept.end(), [&](const FramePeak& p) {
      return std::fabs(p.frame - peaks[i].frame) < picking.min_gap_frames;
    });
    if (!near) kept.push_back(peaks[i]);
  }
  std::sort(kept.begin(), kept.end(), [](const FramePeak& x, const FramePeak& y) { return x.frame < y.frame; });
  return kept;
}

std::vector<DrumScoreEvent> frame_net_hits(const FrameNetActivations& activations,
                                           const std::array<FrameNetPicking, kFrameNetOutputs>& picking,
                                           const FrameSpectrogram& spectrogram, score_core::DrumEventSource source) {
  const std::size_t frames = activations.frames;
  std::vector<float> series(frames);
  std::vector<Found> found;
  for (std::size_t family = 0; family < kFrameNetHits.size(); ++family) {
    if (family_of(family) != family) continue;
    // A family's strokes are picked from its members' summed probability at the first member's
    // threshold (a hat the net splits between closed and pedal is still a hat), then named by the
    // member that peaks highest around the stroke.
    for (std::size_t k = 0; k < frames; ++k) {
      float p = 0.0f;
      for (std::size_t output = family; output < kFrameNetHits.size(); ++output) {
        if (family_of(output) == family) p += sigmoid(activations.logit(k, output));
      }
      p = std::clamp(p, 1e-6f, 1.0f - 1e-6f);
      series[k] = std::log(p / (1.0f - p));
    }
    for (const FramePeak& peak : pick_frame_peaks(series, picking[family])) {
      const auto at = static_cast<std::size_t>(std::lround(peak.frame));
      std::size_t named = family;
      float best = -INFINITY;
      for (std::size_t output = family; output < kFrameNetHits.size(); ++output) {
        if (family_of(output) != family) continue;
        for (std::size_t k = at > 0 ? at - 1 : 0; k <= std::min(at + 1, frames - 1); ++k) {
          if (activations.logit(k, output) > best) {
            best = activations.logit(k, output);
            named = output;
          }
        }
      }
      found.push_back({peak.frame, peak.logit, named});
    }
  }
  std::vector<float> levels(found.size());
  std::array<std::vector<float>, score_core::kPieceNames.size()> by_piece;
  for (std::size_t i = 0; i < found.size(); ++i) {
    const DrumKitPiece piece = kFrameNetHits[found[i].output].piece;
    levels[i] = stroke_level(spectrogram, piece, found[i].frame);
    by_piece[static_cast<std::size_t>(piece)].push_back(levels[i]);
  }
  std::array<float, score_core::kPieceNames.size()> reference{};
  for (std::size_t p = 0; p < by_piece.size(); ++p) {
    auto& l = by_piece[p];
    if (l.empty()) continue;
    const auto top = static_cast<std::size_t>(kReferenceShare * static_cast<double>(l.size() - 1));
    std::nth_element(l.begin(), l.begin() + static_cast<std::ptrdiff_t>(top), l.end());
    reference[p] = l[top];
  }
  std::vector<DrumScoreEvent> events;
  events.reserve(found.size());
  for (std::size_t i = 0; i < found.size(); ++i) {
    const FrameNetHit hit = kFrameNetHits[found[i].output];
    const float ref = reference[static_cast<std::size_t>(hit.piece)];
    const float velocity = ref > 0.0f ? kForteVelocity * std::sqrt(levels[i] / ref) : kForteVelocity;
    const double ms = std::max(found[i].frame, 0.0) * 1000.0 / static_cast<double>(kFrameRate);
    const auto at = base_core::round_saturating<std::uint64_t>(ms);
    events.push_back(DrumScoreEvent::create(
        "detected-" + std::to_string(at) + "-" + std::to_string(score_core::general_midi_note(hit.piece, hit.articulation)),
        at, hit_duration_ms(hit.piece), hit.piece, hit.articulation, velocity_of(velocity),
        std::clamp(sigmoid(found[i].logit), 0.22f, 0.98f), source));
  }
  std::stable_sort(events.begin(), events.end(), [](const DrumScoreEvent& x, const DrumScoreEvent& y) {
    if (x.timestamp_ms != y.timestamp_ms) return x.timestamp_ms < y.timestamp_ms;
    return x.piece < y.piece;
  });
  mark_accents(events);
  return events;
}

}  // namespace onset_core
