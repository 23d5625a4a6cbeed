#pragma once
// Rule-based decision of which kit pieces sounded at one onset frame, and their articulation and length.
#include <array>
#include <cstdint>
#include <span>

#include "onset_core/frame_features.hpp"
#include "score_core/drum_score.hpp"

namespace onset_core {

using score_core::DrumArticulation;
using score_core::DrumKitPiece;

// Band-onset evidence around one onset frame.
struct HitContext {
  float low_strength = 0.0f;
  float mid_strength = 0.0f;
  float high_strength = 0.0f;
  float hat_median = 0.0f;
  float high_p90 = 0.0f;
  bool low_found = false;
  bool mid_found = false;
  bool high_found = false;
};

struct HitCandidate {
  DrumKitPiece piece = DrumKitPiece::Kick;
  float confidence = 0.0f;
};

// At most three candidates in decision order; never empty after classification.
struct HitCandidates {
  std::array<HitCandidate, 3> items{};
  std::size_t count = 0;
  void push(HitCandidate c) {
    if (count < items.size()) items[count++] = c;
  }
  std::span<const HitCandidate> view() const { return {items.data(), count}; }
};

using Records = std::span<const FrameFeatures>;

// The pieces that sounded at onset frame w (w < records.size()).
HitCandidates classify_percussion_hit(Records records, std::size_t w, const HitContext& context, float sensitivity,
                                      std::uint32_t rate);
// The peak-window record around onset frame w: maxima, rise sums and the attack's own choices.
FrameFeatures build_peak_window(Records records, std::size_t w);
// Which cymbal or hat a high-band hit is.
DrumKitPiece classify_cymbal(Records records, std::size_t w, const FrameFeatures& peak, float high_p90, bool with_kick,
                             std::uint32_t rate);
// Mean high-band level from_ms..to_ms after the onset relative to the attack, 0..2.
float high_band_sustain(Records records, std::size_t w, double from_ms, double to_ms, std::uint32_t rate);
// The same for the ring the onset added: levels less what rang 17 ms before it, so a drum struck
// while a crash still rings does not take the crash's ring for its own.
float added_high_sustain(Records records, std::size_t w, double from_ms, double to_ms, std::uint32_t rate);
// Mean level (E1 + E2, the drum body) 60..145 ms after the onset relative to the attack, 0..2.
float body_sustain(Records records, std::size_t w, std::uint32_t rate);
// The pitch of the low band's strongest frame 38..95 ms after the onset (the onset's own without one).
float tail_pitch_hz(Records records, std::size_t w, std::uint32_t rate);
// normal, ghost or bell; accents come later, from the hits around (mark_accents).
DrumArticulation detected_articulation(DrumKitPiece piece, std::uint8_t velocity, Records records, std::size_t w,
                                       std::uint32_t rate);
// Milliseconds until the piece's decay measure falls below 16 % of the onset's, 28..2000.
std::uint64_t estimate_hit_duration(DrumKitPiece piece, Records records, std::size_t w, std::uint32_t rate);

}  // namespace onset_core
