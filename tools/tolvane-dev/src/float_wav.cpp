#include "float_wav.hpp"

#include <cstdint>
#include <cstdio>

namespace tolvane_dev {
namespace {

void put_le(std::string& s, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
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
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    error = "cannot create " + path;
    return false;
  }
  const bool ok = std::fwrite(header.data(), 1, header.size(), f) == header.size() &&
                  std::fwrite(audio.samples.data(), 1, data_bytes, f) == data_bytes;
  const bool closed = std::fclose(f) == 0;
  if (ok && closed) return true;
  error = "cannot write " + path;
  // A part of a WAV (a full disk) plays as a shorter file: none is better.
  std::remove(path.c_str());
  return false;
}

}  // namespace tolvane_dev
