#include "float_wav.hpp"

#include <errno.h>

#include <cstdint>
#include <string_view>

#include "base_core/atomic_file.hpp"
#include "base_core/os_error.hpp"

namespace tolvane_dev {
namespace {

void put_le(std::string& s, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A render is written beside its target and renamed over it, so that a full disk keeps the WAV
// that was there before instead of leaving a part of the new one.
constexpr base_core::TempNaming kRenderNaming{".tolvane-render-", ".tmp"};

std::string failure_reason(int os_error) {
  if (os_error == ENOSPC || os_error == EDQUOT) return "the disk is full";
  return base_core::os_error_text(os_error);
}

}  // namespace

bool write_float_wav(const std::string& path, const pcm_core::AudioBuffer& audio, std::string& error) {
  const std::uint64_t channels = audio.channel_count();
  const std::uint64_t data_bytes = audio.frame_count() * channels * 4;
  if (channels == 0 || channels > 0xFFFF || data_bytes > 0xFFFFFFFFu - 50) {
    error = "the audio does not fit a WAV file";
    return false;
  }
  // A format other than PCM carries the extension size and a fact chunk with the frame count.
  std::string header = "RIFF";
  put_le(header, 50 + data_bytes, 4);
  header += "WAVEfmt ";
  put_le(header, 18, 4);
  put_le(header, 3, 2);  // IEEE float
  put_le(header, channels, 2);
  put_le(header, audio.sample_rate, 4);
  put_le(header, static_cast<std::uint64_t>(audio.sample_rate) * channels * 4, 4);
  put_le(header, channels * 4, 2);
  put_le(header, 32, 2);
  put_le(header, 0, 2);
  header += "fact";
  put_le(header, 4, 4);
  put_le(header, audio.frame_count(), 4);
  header += "data";
  put_le(header, data_bytes, 4);
  auto file = base_core::AtomicFile::create(base_core::folder_of(path), {kRenderNaming, std::nullopt, true});
  if (!file) {
    error = "cannot create " + path + ": " + failure_reason(file.error());
    return false;
  }
  const std::string_view samples(reinterpret_cast<const char*>(audio.samples.data()), data_bytes);
  const auto write = [&]() -> int {
    if (auto written = file->write_all(header); !written) return written.error();
    if (auto written = file->write_all(samples); !written) return written.error();
    if (auto synced = file->sync(); !synced) return synced.error();
    // Renamed with only the folder's flush failing: the new file is in place.
    if (auto published = file->publish(path); !published && !published.error().renamed) return published.error().os_error;
    return 0;
  };
  const int failed = write();
  if (failed == 0) return true;
  error = "cannot write " + path + ": " + failure_reason(failed);
  return false;
}

}  // namespace tolvane_dev
