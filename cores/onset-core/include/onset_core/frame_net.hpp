#pragma once
// The frame net: for every frame of a song's spectrogram, a logit for each piece and articulation
// the score holds and for the beat and the downbeat, read with seconds of context each way. Its
// weight table is written by bench/analysis/frame_net.py export.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base_core/cancel_token.hpp"
#include "base_core/expected.hpp"
#include "onset_core/frame_spectrogram.hpp"
#include "pcm_core/audio_buffer.hpp"
#include "score_core/drum_kinds.hpp"

namespace onset_core {

// The net's outputs in order; a table whose names differ is refused.
inline constexpr std::array<std::string_view, 15> kFrameNetOutputNames = {
    "kick",     "snare",    "rimshot", "cross_stick", "closed_hat", "pedal_hat", "open_hat", "ride",
    "ride_bell", "crash",   "high_tom", "mid_tom",    "low_tom",    "beat",      "downbeat"};
inline constexpr std::size_t kFrameNetOutputs = kFrameNetOutputNames.size();
inline constexpr std::size_t kFrameNetBeat = 13;
inline constexpr std::size_t kFrameNetDownbeat = 14;

// What the score writes for a hit output.
struct FrameNetHit {
  score_core::DrumKitPiece piece;
  score_core::DrumArticulation articulation;
};

// Outputs 0 .. kFrameNetBeat - 1, in the outputs' order.
inline constexpr std::array<FrameNetHit, kFrameNetBeat> kFrameNetHits = {{
    {score_core::DrumKitPiece::Kick, score_core::DrumArticulation::Normal},
    {score_core::DrumKitPiece::Snare, score_core::DrumArticulation::Normal},
    {score_core::DrumKitPiece::Snare, score_core::DrumArticulation::Rimshot},
    {score_core::DrumKitPiece::Snare, score_core::DrumArticulation::SideStick},
    {score_core::DrumKitPiece::ClosedHat, score_core::DrumArticulation::Normal},
    {score_core::DrumKitPiece::PedalHat, score_core::DrumArticulation::Normal},
    {score_core::DrumKitPiece::OpenHat, score_core::DrumArticulation::Normal},
    {score_core::DrumKitPiece::Ride, score_core::DrumArticulation::Normal},
    {score_core::DrumKitPiece::Ride, score_core::DrumArticulation::Bell},
    {score_core::DrumKitPiece::Crash, score_core::DrumArticulation::Normal},
    {score_core::DrumKitPiece::HighTom, score_core::DrumArticulation::Normal},
    {score_core::DrumKitPiece::MidTom, score_core::DrumArticulation::Normal},
    {score_core::DrumKitPiece::LowTom, score_core::DrumArticulation::Normal},
}};

// The output name of a hit: the piece's own where it is struck plainly; the three articulations
// the net tells apart have names of their own, on the one piece they belong to.
constexpr std::string_view frame_net_hit_name(FrameNetHit hit) {
  using score_core::DrumArticulation;
  using score_core::DrumKitPiece;
  switch (hit.articulation) {
    case DrumArticulation::Normal: return score_core::kPieceNames[static_cast<std::size_t>(hit.piece)];
    case DrumArticulation::Rimshot: return hit.piece == DrumKitPiece::Snare ? "rimshot" : "";
    case DrumArticulation::SideStick: return hit.piece == DrumKitPiece::Snare ? "cross_stick" : "";
    case DrumArticulation::Bell: return hit.piece == DrumKitPiece::Ride ? "ride_bell" : "";
    default: return "";
  }
}

constexpr bool frame_net_hits_match_outputs() {
  for (std::size_t i = 0; i < kFrameNetHits.size(); ++i) {
    if (frame_net_hit_name(kFrameNetHits[i]) != kFrameNetOutputNames[i]) return false;
  }
  return kFrameNetOutputNames[kFrameNetBeat] == "beat" && kFrameNetOutputNames[kFrameNetDownbeat] == "downbeat" &&
         kFrameNetDownbeat + 1 == kFrameNetOutputs;
}
static_assert(frame_net_hits_match_outputs(), "the frame net's hit outputs and the score's pieces are out of step");

// How an output's activations become hits: peaks above the threshold (a logit), at least
// min_gap_frames apart.
struct FrameNetPicking {
  float threshold = 0.0f;
  float min_gap_frames = 0.0f;
};

// Logits, frame after frame: logits[k * kFrameNetOutputs + output].
struct FrameNetActivations {
  std::size_t frames = 0;
  std::vector<float> logits;
  float logit(std::size_t k, std::size_t output) const { return logits[k * kFrameNetOutputs + output]; }
};

struct FrameNetError {
  std::string message;
};
inline const std::string& to_string(const FrameNetError& error) { return error.message; }

// Frames of the convolution front computed at once; the result does not depend on it.
inline constexpr std::size_t kFrameNetBlockFrames = 128;

class FrameNet {
public:
  struct Plan;
  FrameNet();
  ~FrameNet();
  FrameNet(FrameNet&&) noexcept;
  FrameNet& operator=(FrameNet&&) noexcept;

  // The logits of every frame of a song, on one thread. Memory beyond the result: the net's widest
  // per-frame activation for every frame, and a few blocks. Nothing once the token (polled between
  // blocks and layers) is cancelled.
  std::optional<FrameNetActivations> run(const FrameSpectrogram& spectrogram,
                                         const base_core::CancelToken* cancel = nullptr,
                                         std::size_t block_frames = kFrameNetBlockFrames) const;
  // The same logits, with the spectrogram computed block by block from the song instead of held
  // whole (the song's peak is found first, in one pass).
  std::optional<FrameNetActivations> run(const pcm_core::AudioBuffer& audio, const base_core::CancelToken* cancel = nullptr,
                                         std::size_t block_frames = kFrameNetBlockFrames) const;
  const std::array<FrameNetPicking, kFrameNetOutputs>& picking() const { return picking_; }

private:
  friend base_core::expected<FrameNet, FrameNetError> load_frame_net(std::span<const std::uint8_t> table);
  std::unique_ptr<Plan> plan_;
  std::array<FrameNetPicking, kFrameNetOutputs> picking_{};
};

// A weight table as frame_net.py writes it; refused with a reason when it is not one.
base_core::expected<FrameNet, FrameNetError> load_frame_net(std::span<const std::uint8_t> table);

}  // namespace onset_core
