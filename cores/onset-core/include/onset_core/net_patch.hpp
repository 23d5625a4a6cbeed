#pragma once
// The hit net's view of a recording: log-frequency band levels per analysis frame, normalised to
// the recording's loudest, and the patch around one onset cut from them.
#include <cstdint>
#include <span>
#include <vector>

#include "base_core/cancel_token.hpp"
#include "onset_core/hit_net.hpp"

namespace onset_core {

// kNetBands values a frame, frame after frame, each 0 (80 dB or more below the recording's loudest
// band) to 1 (it).
struct NetBands {
  std::size_t frames = 0;
  std::vector<float> values;
  float at(std::size_t frame, std::size_t band) const { return values[frame * kNetBands + band]; }
};

// One row per hop of 256 samples, at the frames compute_frame_records reads (row i belongs to
// record i); empty below one frame and, with a cancelled token, empty.
NetBands compute_net_bands(std::span<const float> mono, std::uint32_t sample_rate,
                           const base_core::CancelToken* cancel = nullptr);
// The patch of onset frame `frame`: frames frame - kNetFramesBefore on, [band][frame]; frames
// outside the recording read 0.
void fill_net_patch(const NetBands& bands, std::uint64_t frame, NetPatch& patch);

}  // namespace onset_core
