// bench-frame-net [TABLE PARITY]: the frame net's front end and runner on five minutes of stereo
// and of mono 44.1 kHz drums, on one thread: real-time factor, and the peak of heap memory from the
// decoded song on, against the song, with the spectrogram held whole and read block by block.
// Without a table, one of full size with random weights is written by frame_net.py; either way
// the runner is first checked against the parity file's torch logits.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <new>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench_common/timing.hpp"
#include "onset_core/frame_net.hpp"
#include "onset_core/frame_spectrogram.hpp"

namespace fs = std::filesystem;

namespace {

std::vector<std::uint8_t> read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Heap bytes live now and at most since the last reset: every allocation of the song, the
// spectrogram and the net goes through operator new (FFTW's two frame buffers do not, 12 kB).
std::atomic<std::size_t> live_bytes{0}, peak_bytes{0};

double live_mb() { return static_cast<double>(live_bytes.load()) / (1024.0 * 1024.0); }
double peak_mb() { return static_cast<double>(peak_bytes.load()) / (1024.0 * 1024.0); }
void reset_peak() { peak_bytes = live_bytes.load(); }

// 120 BPM: a kick on each beat, a snare on two and four, eighth-note hats, panned apart.
pcm_core::AudioBuffer drum_song(double seconds) {
  constexpr std::uint32_t rate = 44100;
  const auto frames = static_cast<std::size_t>(seconds * rate);
  pcm_core::AudioBuffer song{pcm_core::ChannelLayout::stereo(), std::vector<float>(2 * frames, 0.0f), rate, false};
  std::uint32_t seed = 54;
  auto noise = [&] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
  };
  const std::size_t eighth = rate / 4;
  for (std::size_t n = 0, at = 0; at < frames; ++n, at += eighth) {
    for (std::size_t i = 0; i < 12000 && at + i < frames; ++i) {
      const float t = static_cast<float>(i) / rate;
      float left = 0.0f, right = 0.0f;
      if (n % 2 == 0) left += right += 0.7f * std::sin(6.2831853f * 55.0f * t) * std::exp(-t / 0.15f);
      if (n % 4 == 2) {
        const float s = 0.4f * noise() * std::exp(-t / 0.08f);
        left += s, right += 0.8f * s;
      }
      const float h = 0.15f * noise() * std::exp(-t / 0.02f);
      left += 0.6f * h, right += h;
      song.samples[2 * (at + i)] += left;
      song.samples[2 * (at + i) + 1] += right;
    }
  }
  return song;
}

struct ParityCase {
  onset_core::FrameSpectrogram input;
  std::vector<float> logits;
};

std::vector<ParityCase> read_parity(const fs::path& path) {
  const auto bytes = read_bytes(path);
  std::vector<ParityCase> cases;
  if (bytes.size() < 16 || std::memcmp(bytes.data(), "TVFP", 4) != 0) return cases;
  std::size_t at = 4;
  auto u32 = [&] {
    std::uint32_t v = 0;
    if (at + 4 <= bytes.size()) std::memcpy(&v, bytes.data() + at, 4);
    at += 4;
    return v;
  };
  auto floats = [&](std::size_t n) {
    std::vector<float> v(n);
    if (at + 4 * n <= bytes.size()) std::memcpy(v.data(), bytes.data() + at, 4 * n);
    at += 4 * n;
    return v;
  };
  const std::uint32_t count = u32();
  u32(), u32();
  for (std::uint32_t i = 0; i < count && at < bytes.size(); ++i) {
    ParityCase c;
    c.input.frames = u32();
    c.input.values = floats(c.input.frames * onset_core::kFrameValues);
    c.logits = floats(c.input.frames * onset_core::kFrameNetOutputs);
    cases.push_back(std::move(c));
  }
  if (at != bytes.size()) cases.clear();
  return cases;
}

}  // namespace

// Each block carries its size ahead of it, so the count needs no sized delete.
void* operator new(std::size_t size) {
  constexpr std::size_t header = alignof(std::max_align_t);
  auto* p = static_cast<unsigned char*>(std::malloc(size + header));
  if (p == nullptr) throw std::bad_alloc();
  std::memcpy(p, &size, sizeof size);
  const std::size_t now = live_bytes += size;
  for (std::size_t peak = peak_bytes.load(); now > peak && !peak_bytes.compare_exchange_weak(peak, now);) {
  }
  return p + header;
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept {
  if (p == nullptr) return;
  auto* block = static_cast<unsigned char*>(p) - alignof(std::max_align_t);
  std::size_t size = 0;
  std::memcpy(&size, block, sizeof size);
  live_bytes -= size;
  std::free(block);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }

int main(int argc, char** argv) {
  if (argc != 1 && argc != 3) {
    std::fprintf(stderr, "usage: bench-frame-net [TABLE PARITY]\n");
    return 2;
  }
  char pattern[] = "/tmp/bench-frame-net-XXXXXX";
  fs::path table = argc == 3 ? fs::path(argv[1]) : fs::path();
  fs::path parity = argc == 3 ? fs::path(argv[2]) : fs::path();
  fs::path dir;
  if (argc == 1) {
    if (::mkdtemp(pattern) == nullptr) return 1;
    dir = pattern;
    table = dir / "random.table", parity = dir / "random.parity";
    const std::string command = std::string(TOLVANE_PYTHON) + " '" TOLVANE_BENCH_ANALYSIS_DIR "/frame_net.py' random '" +
                                table.string() + "' '" + parity.string() + "' >&2";
    if (!bench_common::shell(command)) return 1;
  }
  auto net = onset_core::load_frame_net(read_bytes(table));
  const auto cases = read_parity(parity);
  if (!dir.empty()) fs::remove_all(dir);
  if (!net) {
    std::fprintf(stderr, "%s: %s\n", table.c_str(), net.error().message.c_str());
    return 1;
  }
  float worst = 0.0f;
  for (const auto& c : cases) {
    const auto got = net->run(c.input);
    for (std::size_t i = 0; got && i < c.logits.size(); ++i) worst = std::max(worst, std::fabs(got->logits[i] - c.logits[i]));
  }
  std::printf("parity: %zu cases, max |C++ - torch| = %.2g\n", cases.size(), static_cast<double>(worst));
  if (cases.empty() || worst > 1e-4f) return 1;

  constexpr double seconds = 300.0;
  for (const bool stereo : {true, false}) {
    // The peak is counted from just before the song is made, so it counts the song.
    const double before_song_mb = live_mb();
    const pcm_core::AudioBuffer song = stereo ? drum_song(seconds) : drum_song(seconds).to_mono();
    const double song_mb = static_cast<double>(song.samples.size() * sizeof(float)) / (1024.0 * 1024.0);
    reset_peak();
    double front_s = 1e9, net_s = 1e9, streamed_s = 1e9;
    std::size_t frames = 0;
    for (int run = 0; run < 3; ++run) {
      const auto t0 = std::chrono::steady_clock::now();
      const auto spectrogram = onset_core::compute_frame_spectrogram(song);
      const auto t1 = std::chrono::steady_clock::now();
      const auto logits = net->run(*spectrogram);
      const auto t2 = std::chrono::steady_clock::now();
      if (!logits) return 1;
      frames = logits->frames;
      front_s = std::min(front_s, std::chrono::duration<double>(t1 - t0).count());
      net_s = std::min(net_s, std::chrono::duration<double>(t2 - t1).count());
    }
    const double held_peak_mb = peak_mb() - before_song_mb;
    reset_peak();
    for (int run = 0; run < 3; ++run) {
      const auto t0 = std::chrono::steady_clock::now();
      const auto logits = net->run(song);
      if (!logits) return 1;
      streamed_s = std::min(streamed_s, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    const double streamed_peak_mb = peak_mb() - before_song_mb;
    std::printf("\nsong: %.0f s %s 44.1 kHz, %zu frames, decoded %.1f MB\n", seconds, stereo ? "stereo" : "mono", frames,
                song_mb);
    std::printf("%-40s %9s %8s %9s %7s\n", "one thread", "seconds", "x real", "peak MB", "x song");
    std::printf("%-40s %9.3f %8.1f\n", "front end (spectrogram)", front_s, seconds / front_s);
    std::printf("%-40s %9.3f %8.1f\n", "net on the spectrogram", net_s, seconds / net_s);
    std::printf("%-40s %9.3f %8.1f %9.1f %7.2f\n", "front end + net, spectrogram held", front_s + net_s,
                seconds / (front_s + net_s), held_peak_mb, held_peak_mb / song_mb);
    std::printf("%-40s %9.3f %8.1f %9.1f %7.2f\n", "net read from the song block by block", streamed_s,
                seconds / streamed_s, streamed_peak_mb, streamed_peak_mb / song_mb);
  }
  std::printf("\ngoals for the whole transcription: >= 30 x real time, peak <= 1.5 x the decoded song\n");
  return 0;
}
