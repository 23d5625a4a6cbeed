/*
 * Writes mono or stereo float samples as a 44-byte header followed by 16-bit PCM. Both public
 * writers validate the input first, then wrap a descriptor in a buffered file that owns it, send
 * header and frames through it, and close it explicitly so that late errors reach the caller. The
 * header carries the final sizes from the start, so nothing is rewritten and the output need not
 * be seekable.
 */
#include "tolvane_engine/wav/wav_writer.hpp"

#include "base_core/os_error.hpp"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstring>

namespace tolvane_engine {
namespace {

// At this bound the data would take 0xFFFFFF80 bytes, and adding 36 for the RIFF size gives
// 0xFFFFFFA4, which still fits.
constexpr std::uint64_t kMaxSamples = 0x7FFFFFC0;  // keeps data and RIFF sizes within 32 bits
constexpr std::size_t kBufferBytes = 8192;

base_core::unexpected<WavWriteError> io_error(int err) {
  return base_core::unexpected(WavWriteError{WavWriteErrorKind::Io, base_core::os_error_text(err), err});
}

// Low byte first whatever the host's byte order: 44100 (0xAC44) is stored as 44 AC.
void put_u16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void put_u32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Owns the descriptor. The destructor closes it without flushing and cannot report an error, so a
// successful write must end in close().
class BufferedFile {
public:
  explicit BufferedFile(int fd) : fd_(fd) {}
  ~BufferedFile() { if (fd_ >= 0) ::close(fd_); }
  base_core::expected<void, WavWriteError> put(const std::uint8_t* p, std::size_t n) {
    while (n > 0) {
      std::size_t take = std::min(n, kBufferBytes - used_);
      std::memcpy(buf_ + used_, p, take);
      used_ += take;
      p += take;
      n -= take;
      // Flushing as soon as the buffer fills leaves room for at least one byte on the next pass,
      // so the loop always advances.
      if (used_ == kBufferBytes) TRY_VOID(flush());
    }
    return {};
  }
  base_core::expected<void, WavWriteError> flush() {
    std::size_t done = 0;
    while (done < used_) {
      // A write may accept only part of the buffer, so the loop resumes from what was taken; an
      // interrupted call is retried.
      ssize_t w = ::write(fd_, buf_ + done, used_ - done);
      if (w < 0) {
        if (errno == EINTR) continue;
        return io_error(errno);
      }
      done += static_cast<std::size_t>(w);
    }
    used_ = 0;
    return {};
  }
  base_core::expected<void, WavWriteError> close() {
    TRY_VOID(flush());
    int fd = fd_;
    // Cleared before closing, so the destructor cannot close the same number again even when close
    // fails.
    fd_ = -1;
    if (::close(fd) != 0) return io_error(errno);
    return {};
  }

private:
  int fd_;
  std::uint8_t buf_[kBufferBytes];
  std::size_t used_ = 0;
};

}  // namespace

std::int16_t wav_pcm16_sample(float x) {
  if (std::isnan(x)) return 0;
  // Full scale is symmetric: 1.0 gives 32767 and -1.0 gives -32767, while 0.5 gives 16383.5 and is
  // cut to 16383. Infinities land on the ends.
  float y = std::fmin(std::fmax(x, -1.0f), 1.0f) * 32767.0f;
  y = std::fmin(std::fmax(y, -32768.0f), 32767.0f);
  return static_cast<std::int16_t>(y);  // in range, so the cast truncates toward zero
}

namespace {

base_core::expected<void, WavWriteError> check_samples(const WavSamples& audio) {
  if (audio.channels != 1 && audio.channels != 2)
    return base_core::unexpected(WavWriteError{WavWriteErrorKind::UnsupportedLayout, kWavLayoutText});
  // Computed at 64 bits so that a huge rate is caught by the check below instead of wrapping.
  const std::uint64_t byte_rate = std::uint64_t{audio.sample_rate} * audio.channels * 2;
  const std::uint64_t count = audio.samples.size();
  if (audio.sample_rate == 0 || byte_rate > UINT32_MAX || count % audio.channels != 0 || count >= kMaxSamples)
    return base_core::unexpected(WavWriteError{WavWriteErrorKind::InvalidInput, kWavInputText});
  return {};
}

base_core::expected<void, WavWriteError> put_wav(BufferedFile& file, const WavSamples& audio) {
  const std::uint64_t channels = audio.channels;
  const std::uint64_t byte_rate = std::uint64_t{audio.sample_rate} * channels * 2;
  const std::uint64_t count = audio.samples.size();
  const auto data_bytes = static_cast<std::uint32_t>(count * 2);
  std::uint8_t h[44];
  std::memcpy(h, "RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the data.
  put_u32(h + 4, 36 + data_bytes);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  put_u32(h + 16, 16);
  put_u16(h + 20, 1);
  put_u16(h + 22, static_cast<std::uint16_t>(channels));
  put_u32(h + 24, audio.sample_rate);
  put_u32(h + 28, static_cast<std::uint32_t>(byte_rate));
  put_u16(h + 32, static_cast<std::uint16_t>(channels * 2));
  put_u16(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  put_u32(h + 40, data_bytes);
  TRY_VOID(file.put(h, sizeof h));

  const std::size_t frames = count / channels;
  for (std::size_t f = 0; f < frames; ++f) {
    std::uint8_t frame[4];
    for (std::size_t c = 0; c < channels; ++c) {
      // The file is always interleaved. With 3 stereo frames, the right sample of frame 1 is at
      // index 4 when planar and 3 when interleaved.
      float x = audio.planar ? audio.samples[c * frames + f] : audio.samples[f * channels + c];
      put_u16(frame + 2 * c, static_cast<std::uint16_t>(wav_pcm16_sample(x)));
    }
    TRY_VOID(file.put(frame, channels * 2));
  }
  return file.flush();
}

}  // namespace

base_core::expected<void, WavWriteError> write_wav_pcm16(const std::filesystem::path& path, const WavSamples& audio) {
  // Checked before opening, because O_TRUNC would already have emptied an existing file.
  TRY_VOID(check_samples(audio));
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return io_error(errno);
  auto file = std::make_unique<BufferedFile>(fd);
  TRY_VOID(put_wav(*file, audio));
  return file->close();
}

base_core::expected<void, WavWriteError> write_wav_pcm16_to(int fd, const WavSamples& audio) {
  TRY_VOID(check_samples(audio));
  // The duplicate is what gets closed, so the caller's descriptor stays open. Both share one file
  // offset, so writing starts at the caller's position and moves it.
  int own = ::dup(fd);
  if (own < 0) return io_error(errno);
  auto file = std::make_unique<BufferedFile>(own);
  TRY_VOID(put_wav(*file, audio));
  return file->close();
}

}  // namespace tolvane_engine
