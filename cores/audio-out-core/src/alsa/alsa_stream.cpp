// The thread of one ALSA stream: one data callback per period, then the period written. The
// PCM is non-blocking and waited on with poll beside an eventfd, so dropping the stream wakes
// the thread at once; it ends within the callback it is running.
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

#include "alsa_pcm.hpp"

namespace audio_out_core::alsa {
namespace {

constexpr const char* kStreamThreadName = "audio-alsa-out";

class AlsaStream final : public OutputStream {
public:
  AlsaStream(Pcm pcm, SampleFormat format, std::uint16_t channels, std::uint32_t sample_rate, std::uint32_t period_frames,
             std::unique_ptr<DataCallback> data, std::unique_ptr<ErrorCallback> error)
      : pcm_(std::move(pcm)),
        format_(format),
        channels_(channels),
        sample_rate_(sample_rate),
        period_frames_(period_frames),
        frame_bytes_(sample_bytes(format) * channels),
        data_(std::move(data)),
        error_(std::move(error)),
        buffer_(static_cast<std::size_t>(period_frames) * frame_bytes_) {
    // Null and file PCMs take every write at once and report no delay.
    const snd_pcm_type_t type = snd_pcm_type(pcm_.get());
    paced_ = type == SND_PCM_TYPE_NULL || type == SND_PCM_TYPE_FILE;
  }

  ~AlsaStream() override {
    stopping_.store(true, std::memory_order_release);
    if (wake_fd_ >= 0) {
      const std::uint64_t one = 1;
      (void)!write(wake_fd_, &one, sizeof one);
    }
    if (thread_.joinable()) thread_.join();
    snd_pcm_drop(pcm_.get());
    pcm_ = Pcm();
    if (wake_fd_ >= 0) close(wake_fd_);
    data_.reset();
    error_.reset();
  }

  LayerResult<void> play() override {
    if (thread_.joinable()) return {};
    wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_fd_ < 0) {
      return base_core::unexpected(LayerError{"could not create the stream's wake-up: " + std::system_category().message(errno)});
    }
    const int count = snd_pcm_poll_descriptors_count(pcm_.get());
    if (count < 0) return base_core::unexpected(layer_error("could not read the PCM's poll descriptors", count));
    fds_.assign(static_cast<std::size_t>(count) + 1, pollfd{});
    if (int got = snd_pcm_poll_descriptors(pcm_.get(), fds_.data(), static_cast<unsigned>(count)); got < 0) {
      return base_core::unexpected(layer_error("could not read the PCM's poll descriptors", got));
    }
    fds_.back() = pollfd{wake_fd_, POLLIN, 0};
    try {
      thread_ = std::thread([this] { run(); });
    } catch (const std::system_error& e) {
      return base_core::unexpected(LayerError{"could not start the stream thread: " + e.code().message()});
    }
    return {};
  }

private:
  std::chrono::nanoseconds frames_to_time(std::int64_t frames) const {
    return std::chrono::nanoseconds(frames * 1'000'000'000LL / std::max<std::int64_t>(sample_rate_, 1));
  }

  bool stopping() const { return stopping_.load(std::memory_order_acquire); }

  // False when the stream is being dropped.
  bool sleep_until(Instant deadline) {
    for (;;) {
      if (stopping()) return false;
      const auto left = deadline - std::chrono::steady_clock::now();
      if (left <= std::chrono::nanoseconds::zero()) return true;
      const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
      const timespec wait{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
      ppoll(&fds_.back(), 1, &wait, nullptr);
    }
  }

  // False when the stream is being dropped.
  bool wait_writable() {
    for (;;) {
      if (stopping()) return false;
      const int ready = poll(fds_.data(), fds_.size(), -1);
      if (ready < 0 && errno == EINTR) continue;
      if (stopping()) return false;
      unsigned short revents = 0;
      snd_pcm_poll_descriptors_revents(pcm_.get(), fds_.data(), static_cast<unsigned>(fds_.size() - 1), &revents);
      // An error shows in the next write; POLLOUT means room.
      if (ready < 0 || (revents & (POLLOUT | POLLERR)) != 0) return true;
    }
  }

  void lose(int code) { error_->on_error(StreamErrorKind::DeviceNotAvailable, snd_strerror(code)); }

  // False when the thread should end: dropped, or the device is gone.
  bool write_period() {
    const auto* bytes = buffer_.data();
    snd_pcm_uframes_t done = 0;
    // A rendered period is written whole unless that needs a wait: a drop never waits.
    while (done < period_frames_) {
      const snd_pcm_sframes_t wrote = snd_pcm_writei(pcm_.get(), bytes + done * frame_bytes_, period_frames_ - done);
      if (wrote >= 0) {
        done += static_cast<snd_pcm_uframes_t>(wrote);
        continue;
      }
      const int code = static_cast<int>(wrote);
      if (code == -EAGAIN) {
        if (!wait_writable()) return false;
        continue;
      }
      if (code == -ENODEV || code == -EBADFD) {
        lose(code);
        return false;
      }
      // An underrun or a suspend; anything else fails to recover.
      if (int recovered = snd_pcm_recover(pcm_.get(), code, 1); recovered < 0) {
        lose(recovered);
        return false;
      }
      if (code != -EINTR) error_->on_error(StreamErrorKind::Backend, snd_strerror(code));
    }
    return true;
  }

  void run() {
    pthread_setname_np(pthread_self(), kStreamThreadName);
    const auto period = frames_to_time(period_frames_);
    Instant next = std::chrono::steady_clock::now();
    while (!stopping()) {
      if (paced_) {
        if (!sleep_until(next)) return;
        next += period;
        // Behind by more than a period (a stalled machine): start the clock again, no catching up.
        const Instant now = std::chrono::steady_clock::now();
        if (next + period < now) next = now;
      }
      OutputTiming timing;
      timing.callback = std::chrono::steady_clock::now();
      snd_pcm_sframes_t delay = 0;
      if (snd_pcm_delay(pcm_.get(), &delay) == 0) {
        timing.playback = timing.callback + frames_to_time(std::max<snd_pcm_sframes_t>(delay, 0));
      }
      data_->on_data(OutputBuffer{format_, buffer_.data(), static_cast<std::size_t>(period_frames_) * channels_}, timing);
      if (!write_period()) return;
    }
  }

  Pcm pcm_;
  SampleFormat format_;
  std::uint16_t channels_;
  std::uint32_t sample_rate_;
  std::uint32_t period_frames_;
  std::size_t frame_bytes_;
  std::unique_ptr<DataCallback> data_;
  std::unique_ptr<ErrorCallback> error_;
  std::vector<std::byte> buffer_;
  std::vector<pollfd> fds_;
  int wake_fd_ = -1;
  bool paced_ = false;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace

std::unique_ptr<OutputStream> make_alsa_stream(Pcm pcm, SampleFormat format, std::uint16_t channels,
                                               std::uint32_t sample_rate, std::uint32_t period_frames,
                                               std::unique_ptr<DataCallback> data, std::unique_ptr<ErrorCallback> error) {
  return std::make_unique<AlsaStream>(std::move(pcm), format, channels, sample_rate, period_frames, std::move(data),
                                      std::move(error));
}

}  // namespace audio_out_core::alsa
