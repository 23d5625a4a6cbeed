#pragma once
// The frame spectrogram's frames computed on demand from a song, so a reader of blocks (the frame
// net) never holds the whole spectrogram.
#include <array>
#include <cstddef>
#include <memory>
#include <optional>

#include "base_core/cancel_token.hpp"
#include "onset_core/frame_spectrogram.hpp"
#include "pcm_core/audio_buffer.hpp"

namespace onset_core {

class SpectrogramFrames {
public:
  // Finds the song's peak (one pass, polling the token); nothing once cancelled. The song must
  // outlive the reader.
  static std::optional<SpectrogramFrames> open(const pcm_core::AudioBuffer& audio, const base_core::CancelToken* cancel);
  ~SpectrogramFrames();
  SpectrogramFrames(SpectrogramFrames&&) noexcept;
  SpectrogramFrames& operator=(SpectrogramFrames&&) noexcept;

  std::size_t frames() const { return frames_; }
  // Rows [frame][channel][band] of frames first .. first + count - 1, all within the song. Reading
  // on from where the last read ended reuses its last level for the first rise.
  void read(std::size_t first, std::size_t count, float* rows);

private:
  struct State;
  SpectrogramFrames();
  void level(std::size_t k, float* out);
  std::unique_ptr<State> state_;
  std::size_t frames_ = 0;
  std::size_t next_ = 0;  // the frame after the last read, whose level is in previous_
  std::array<float, kFrameBands> previous_{};
};

}  // namespace onset_core
