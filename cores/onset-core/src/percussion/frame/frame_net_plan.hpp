#pragma once
// The frame net as the runner holds it: the 2-D front, run block by block with its halo of frames,
// then the per-frame layers of that block, then the layers over the whole song.
#include <cstddef>
#include <vector>

#include "onset_core/frame_net.hpp"

namespace onset_core {

struct FrameNet::Plan {
  // One layer of the front, over [channel][band][frame of the block].
  struct FrontStep {
    enum class Kind { Conv, Relu, Pool } kind{};
    std::size_t channels_in = 0, bands_in = 0, channels_out = 0, bands_out = 0;
    std::size_t kh = 0, kw = 0;  // Conv: padded "same", kh / 2 and kw / 2
    std::size_t factor = 0;      // Pool: bands merged
    std::vector<float> weights;  // Conv: [out][in][kh][kw]
    std::vector<float> bias;
  };
  // A layer over frames of [frame][value] rows.
  struct FrameStep {
    enum class Kind { Conv, Relu } kind{};
    std::size_t width_in = 0, width_out = 0;
    std::size_t kernel = 1, dilation = 1;
    bool residual = false;       // x + ReLU(conv(x))
    std::vector<float> weights;  // [tap][in][out], turned from the table's [out][in][tap] so the
                                 // inner loop runs along the outputs
    std::vector<float> bias;
    // Frames before and after a frame that its output reads.
    std::size_t reach() const { return kind == Kind::Conv ? dilation * (kernel / 2) : 0; }
  };

  std::vector<FrontStep> front;
  std::size_t front_halo = 0;    // frames each side a block's front needs
  std::size_t front_floats = 0;  // the front's widest activation: channels x bands
  std::size_t flat_width = 0;    // values of a frame once flattened
  std::vector<FrameStep> per_frame;  // after the flattening, up to the first layer that reads other frames
  std::vector<FrameStep> sequence;   // the rest
  std::size_t per_frame_width = 0;   // widest row of the per-frame layers
  std::size_t sequence_width = 0;    // widest row from the sequence's input on
  std::size_t sequence_reach = 0;    // the longest reach of a sequence layer
};

}  // namespace onset_core
