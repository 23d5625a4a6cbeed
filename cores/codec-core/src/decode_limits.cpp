#include "codec_core/decode.hpp"

namespace codec_core {

bool DecodeLimits::is_valid() const {
  return max_encoded_bytes != 0 && max_channels != 0 && max_duration_seconds != 0 && max_frames != 0 &&
         max_samples != 0 && min_sample_rate >= 1 && min_sample_rate <= max_sample_rate;
}

}  // namespace codec_core
