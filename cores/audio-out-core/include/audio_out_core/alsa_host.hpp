#pragma once
// The output layer over ALSA (alsa-lib). The default device is the PCM "default" when it
// opens; its default configuration is 48000 Hz or the nearest rate, 2 channels or the fewest it
// takes, and the first accepted format of a preference list; a device's buffer range is its
// period range, and a fixed buffer is a period of exactly that many frames. Each playing stream
// has a thread that writes one period per data callback. PCMs that keep no time (null, file)
// are paced to the period clock. alsa-lib never prints to stderr once a host exists.
#include <memory>
#include <vector>

#include "audio_out_core/output_layer.hpp"

namespace audio_out_core {

struct AlsaHostOptions {
  // ALSA has no 64-bit integer samples; those two are never offered.
  std::vector<SampleFormat> format_preference = {SampleFormat::F32, SampleFormat::I32, SampleFormat::I16,
                                                 SampleFormat::U8,  SampleFormat::F64, SampleFormat::U32,
                                                 SampleFormat::U16, SampleFormat::I8};
};

std::shared_ptr<OutputHost> make_alsa_host(AlsaHostOptions options);

}  // namespace audio_out_core
