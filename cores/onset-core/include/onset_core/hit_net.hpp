#pragma once
// Which kit pieces sounded at an onset, told by a small convolutional network that reads the
// log-frequency spectrogram around the onset. The weight table is written by
// bench/analysis/hit_net_table.py and built into the analysis.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base_core/expected.hpp"

namespace onset_core {

// The patch around onset frame w: frames w - kNetFramesBefore .. w + kNetFrames - kNetFramesBefore - 1,
// kNetBands log-frequency bands each, stored band after band ([band][frame]).
inline constexpr std::size_t kNetBands = 48;
inline constexpr std::size_t kNetFrames = 40;
inline constexpr std::size_t kNetFramesBefore = 8;
using NetPatch = std::array<float, kNetBands * kNetFrames>;

// Logits: kick, snare, hat, ride, crash, tom (each on its own: a hat over a kick is both), then the
// hat's kind (closed, pedal, open) and the tom's (high, mid, low).
inline constexpr std::size_t kNetClassCount = 6;
inline constexpr std::size_t kNetHatKinds = 3;
inline constexpr std::size_t kNetTomKinds = 3;
inline constexpr std::size_t kNetOutputs = kNetClassCount + kNetHatKinds + kNetTomKinds;
using NetOutputs = std::array<float, kNetOutputs>;

struct HitNetError {
  std::string message;
};
inline const std::string& to_string(const HitNetError& error) { return error.message; }

class HitNet {
public:
  struct Layer;
  HitNet();
  ~HitNet();
  HitNet(HitNet&&) noexcept;
  HitNet& operator=(HitNet&&) noexcept;

  // Logits for one candidate; no allocation after the first call on a thread.
  NetOutputs run(const NetPatch& patch) const;
  // Per class, the logit above which the class sounded.
  const std::array<float, kNetClassCount>& decisions() const { return decisions_; }

private:
  friend base_core::expected<HitNet, HitNetError> load_hit_net(std::span<const std::uint8_t> table);
  std::vector<std::unique_ptr<Layer>> layers_;
  std::size_t scratch_floats_ = 0;  // the largest activation between layers
  std::array<float, kNetClassCount> decisions_{};
};

// A weight table as hit_net_table.py writes it; refused with a reason when it is not one.
base_core::expected<HitNet, HitNetError> load_hit_net(std::span<const std::uint8_t> table);
// The table built into the analysis; null when the build has none.
const HitNet* built_in_hit_net();

}  // namespace onset_core
