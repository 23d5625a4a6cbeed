#pragma once
// How loud each detected hit was, measured in the band of its own piece, and accents read from
// how a hit stands against its neighbours of the same piece.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "onset_core/frame_features.hpp"
#include "score_core/drum_score.hpp"

namespace onset_core {

// A hit's loudness on the velocity scale; for a cymbal or hat also as read from 14.5 kHz up (0
// where the buffer has no such band).
struct HitLevels {
  float level = 0.0f;
  float top = 0.0f;
};

// Measures hits of one buffer; holds the spectrum tables it needs.
class HitLoudness {
public:
  HitLoudness(std::span<const float> mono, std::span<const FrameFeatures> records, std::uint32_t sample_rate);
  ~HitLoudness();
  HitLoudness(const HitLoudness&) = delete;
  HitLoudness& operator=(const HitLoudness&) = delete;

  // Loudness of `piece` sounding at onset frame w, on the velocity scale before the buffer's gain;
  // nothing from the next onset's frame on (SIZE_MAX: none) is read as this hit's.
  HitLevels measure(score_core::DrumKitPiece piece, std::size_t w, std::size_t next_onset = SIZE_MAX) const;

private:
  struct State;
  std::unique_ptr<State> state_;
};

struct PieceLevel {
  score_core::DrumKitPiece piece = score_core::DrumKitPiece::Kick;
  float level = 0.0f;
};
// A snare struck with a hat or cymbal adds its wires to the metal's band, a tom its stick's
// attack: such a metal's level is its top reading times the ratio of the two readings on the
// buffer's metals of that piece struck without either (when there are a few), never louder than
// its plain reading.
struct StruckLevels {
  HitLevels levels;
  bool with_drum = false;  // a snare or tom is among the pieces of the hit's onset
};
// Whether a piece struck at a metal's onset sounds in the metal's band (a snare or tom).
bool sounds_in_metals_band(score_core::DrumKitPiece piece);
void read_metals_past_snares(std::span<PieceLevel> levels, std::span<const StruckLevels> readings);
// The gain that brings a buffer's loud kicks and snares to a played forte, whatever its mix.
float velocity_gain(std::span<const PieceLevel> levels);
// A level times its gain as a velocity 1..127.
std::uint8_t velocity_of(float level);

// The final articulation pass: ghosts are the soft strokes of a snare that is playing louder
// around them, accents the hits at least 20 velocity steps over the level of their piece's hits
// around them (never a hat struck with a cymbal or heard as open while a crash rings, nor a tom
// struck with a snare); hits that are neither lose either mark. Bells and other articulations
// stay.
void mark_accents(std::vector<score_core::DrumScoreEvent>& events);

}  // namespace onset_core
