#include <new>

#include "resample_core/resample.hpp"
#include "base_core/huge_pages.hpp"
#include "sinc_resampler.hpp"

namespace resample_core {

using pcm_core::AudioBuffer;
using pcm_core::ChannelLayout;

base_core::expected<AudioBuffer, PcmError> resample_buffer(const AudioBuffer& source, std::uint32_t target_rate) {
  if (source.sample_rate == 0 || target_rate == 0) return base_core::unexpected(PcmError::unsupported_sample_rate(0));
  if (source.sample_rate == target_rate) return source;
  const std::uint64_t channels = source.channel_count();
  if (channels != 1 && channels != 2) {
    return base_core::unexpected(PcmError::unsupported_channel_layout("the resampler converts mono and stereo only"));
  }
  const std::uint64_t frames = source.samples.size() / channels;
  const unsigned __int128 scaled =
      (static_cast<unsigned __int128>(target_rate) * frames + source.sample_rate / 2) / source.sample_rate;
  if (scaled > UINT64_MAX) return base_core::unexpected(PcmError::resample_failed("output frame count overflow"));
  const auto out_frames = static_cast<std::uint64_t>(scaled);
  if (out_frames == 0) return AudioBuffer{source.layout, {}, target_rate, false};

  // One chunk: the song and enough silence after it for the kernel to reach past its end.
  const std::uint64_t ceil_ratio = (source.sample_rate + target_rate - 1) / target_rate;
  const std::uint64_t chunk = frames + ceil_ratio + 258;
  auto created = detail::SincResampler::create(source.sample_rate, target_rate, chunk, channels);
  if (!created) return base_core::unexpected(PcmError::resample_failed(created.error()));
  detail::SincResampler resampler = std::move(*created);

  AudioBuffer out{source.layout, {}, target_rate, false};
  try {
    out.samples.reserve(out_frames * channels);
    base_core::advise_huge_pages(out.samples.data(), out.samples.capacity() * sizeof(float));
    out.samples.resize(out_frames * channels);
  } catch (const std::exception&) {
    return base_core::unexpected(PcmError::allocation_failed(
        "resampled audio", static_cast<unsigned __int128>(out_frames) * channels * sizeof(float)));
  }
  // The song goes straight into the converter's input, silence after it.
  if (auto opened = resampler.open_chunk(); !opened) {
    return base_core::unexpected(PcmError::resample_failed(opened.error()));
  }
  for (std::uint64_t c = 0; c < channels; ++c) {
    float* dst = resampler.chunk_input(c);
    if (source.planar) {
      std::copy(source.samples.begin() + c * frames, source.samples.begin() + (c + 1) * frames, dst);
    } else {
      for (std::uint64_t f = 0; f < frames; ++f) dst[f] = source.samples[f * channels + c];
    }
  }
  float* out_ptrs[2] = {out.samples.data(), out.samples.data() + 1};
  auto produced = resampler.process_open_chunk(std::span<float* const>(out_ptrs, channels), channels, out_frames);
  if (!produced) return base_core::unexpected(PcmError::resample_failed(produced.error()));
  if (*produced < out_frames) {
    return base_core::unexpected(PcmError::resample_failed("resampler did not flush the complete output duration"));
  }
  return out;
}

}  // namespace resample_core
