#pragma once
// What the ALSA host, its devices and streams share: an owned PCM handle, the format mapping
// and the error texts.
#include <alsa/asoundlib.h>

#include <optional>
#include <string>

#include "audio_out_core/output_layer.hpp"

namespace audio_out_core::alsa {

// alsa-lib prints its errors to stderr unless a handler is set; ours drops them.
void keep_alsa_quiet();

std::optional<snd_pcm_format_t> pcm_format(SampleFormat format);

// "what: ALSA's text for the code".
LayerError layer_error(const std::string& what, int code);

class Pcm {
public:
  Pcm() = default;
  explicit Pcm(snd_pcm_t* pcm) : pcm_(pcm) {}
  Pcm(Pcm&& other) noexcept : pcm_(other.release()) {}
  Pcm& operator=(Pcm&& other) noexcept;
  ~Pcm();

  snd_pcm_t* get() const { return pcm_; }
  snd_pcm_t* release() {
    snd_pcm_t* p = pcm_;
    pcm_ = nullptr;
    return p;
  }

private:
  snd_pcm_t* pcm_ = nullptr;
};

// Opened for playback without blocking, so a busy device fails instead of waiting.
LayerResult<Pcm> open_playback_pcm(const std::string& name);

// The stream of a PCM whose parameters are set and which is prepared.
std::unique_ptr<OutputStream> make_alsa_stream(Pcm pcm, SampleFormat format, std::uint16_t channels,
                                               std::uint32_t sample_rate, std::uint32_t period_frames,
                                               std::unique_ptr<DataCallback> data, std::unique_ptr<ErrorCallback> error);

}  // namespace audio_out_core::alsa
