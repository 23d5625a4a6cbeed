// libFuzzer entry: any bytes decode as audio or fail with a text, and what decodes is analysed
// for drum hits: no crash, hang or memory blow-up, however the file ends or what its header
// claims. Short inputs, so that a campaign runs many analyses a minute.
#include <cstddef>
#include <cstdint>
#include <span>

#include "codec_core/decode.hpp"
#include "onset_core/drum_hits.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The application's limits, with songs of at most two seconds: an instrumented analysis of a
  // second takes about a third of a second.
  codec_core::DecodeLimits limits = codec_core::DecodeLimits::application();
  limits.max_duration_seconds = 2;
  limits.max_frames = 2 * std::uint64_t{limits.max_sample_rate};
  limits.max_samples = 2 * 48000 * 2;
  auto audio = codec_core::decode_audio_bytes_with_limits(std::span<const std::uint8_t>(data, size), limits);
  if (!audio) {
    (void)audio.error().to_string();
    return 0;
  }
  // As a mix or as a drum stem, by the input's length: the two read their onsets differently.
  onset_core::DrumHitOptions options;
  options.isolated_stem = size % 2 == 1;
  auto hits = onset_core::detect_drum_hits(*audio, options);
  if (!hits) (void)hits.error().message.size();
  return 0;
}
