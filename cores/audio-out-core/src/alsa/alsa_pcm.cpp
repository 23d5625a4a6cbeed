/*
 * Opens ALSA playback PCMs and owns them through Pcm, a move-only handle that closes what it holds
 * exactly once. Opening silences alsa-lib's messages first, so a failure reaches the caller only
 * as a LayerError.
 */
#include "alsa_pcm.hpp"

#include <mutex>

namespace audio_out_core::alsa {
namespace {

void drop_message(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void keep_alsa_quiet() {
  static std::once_flag once;
  std::call_once(once, [] { snd_lib_error_set_handler(&drop_message); });
}

// ALSA's S16-style names carry the machine's byte order, so samples need no swapping. The 64-bit
// integers have no match here and give nullopt.
std::optional<snd_pcm_format_t> pcm_format(SampleFormat format) {
  switch (format) {
    case SampleFormat::I8: return SND_PCM_FORMAT_S8;
    case SampleFormat::I16: return SND_PCM_FORMAT_S16;
    case SampleFormat::I32: return SND_PCM_FORMAT_S32;
    case SampleFormat::U8: return SND_PCM_FORMAT_U8;
    case SampleFormat::U16: return SND_PCM_FORMAT_U16;
    case SampleFormat::U32: return SND_PCM_FORMAT_U32;
    case SampleFormat::F32: return SND_PCM_FORMAT_FLOAT;
    case SampleFormat::F64: return SND_PCM_FORMAT_FLOAT64;
    case SampleFormat::I64:
    case SampleFormat::U64: break;
  }
  return std::nullopt;
}

LayerError layer_error(const std::string& what, int code) { return {what + ": " + snd_strerror(code)}; }

Pcm& Pcm::operator=(Pcm&& other) noexcept {
  if (this != &other) {
    // The handle held so far is closed before the new one is taken, or it would leak; the
    // self-check keeps a PCM from closing itself.
    if (pcm_ != nullptr) snd_pcm_close(pcm_);
    pcm_ = other.release();
  }
  return *this;
}

Pcm::~Pcm() {
  if (pcm_ != nullptr) snd_pcm_close(pcm_);
}

LayerResult<Pcm> open_playback_pcm(const std::string& name) {
  keep_alsa_quiet();
  snd_pcm_t* pcm = nullptr;
  const int err = snd_pcm_open(&pcm, name.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
  if (err < 0) return base_core::unexpected(layer_error("could not open PCM \"" + name + "\"", err));
  return Pcm(pcm);
}

}  // namespace audio_out_core::alsa
