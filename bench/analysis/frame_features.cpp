// bench-frame-features LIST [--jobs N]: the frame net's spectrogram of each file, for training.
// LIST holds lines "IN OUT": IN is decoded by the app's own decoder (any format it reads), OUT gets
// "TVFS", u32 frames, u32 channels (2), u32 bands (80), little-endian, then the floats
// [frame][channel][band]. Each OUT is written beside itself and renamed, so a stopped run leaves
// no half file.
#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "codec_core/decode.hpp"
#include "onset_core/frame_spectrogram.hpp"

namespace fs = std::filesystem;

namespace {

struct Job {
  fs::path in, out;
};

// Shifting out the low byte first gives little-endian order whatever the host: 80 becomes the
// bytes 80, 0, 0, 0.
void put_u32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}

bool write_features(const fs::path& path, const onset_core::FrameSpectrogram& s) {
  static_assert(std::endian::native == std::endian::little, "the floats are written as they lie");
  std::string header = "TVFS";
  put_u32(header, static_cast<std::uint32_t>(s.frames));
  put_u32(header, onset_core::kFrameChannels);
  put_u32(header, onset_core::kFrameBands);
  // The suffix is appended rather than replacing the extension, so outputs differing only in
  // extension get separate temporary files.
  const fs::path part = path.string() + ".part";
  {
    // The inner block closes the file before the rename below.
    std::ofstream file(part, std::ios::binary | std::ios::trunc);
    file.write(header.data(), static_cast<std::streamsize>(header.size()));
    file.write(reinterpret_cast<const char*>(s.values.data()), static_cast<std::streamsize>(s.values.size() * sizeof(float)));
    if (!file) return false;
  }
  std::error_code error;
  // The error_code form reports failure by return; an exception leaving a worker thread would end
  // the whole program.
  fs::rename(part, path, error);
  return !error;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && !(argc == 4 && std::strcmp(argv[2], "--jobs") == 0)) {
    std::fprintf(stderr, "usage: bench-frame-features LIST [--jobs N]\n  LIST: lines \"IN OUT\"\n");
    return 2;
  }
  // atoi gives 0 for text that is not a number, which the lower bound turns into one job.
  const unsigned jobs_wanted = argc == 4 ? static_cast<unsigned>(std::max(1, std::atoi(argv[3]))) : 1u;
  std::ifstream list(argv[1]);
  if (!list) {
    std::fprintf(stderr, "%s: cannot read\n", argv[1]);
    return 1;
  }
  std::vector<Job> jobs;
  for (std::string line; std::getline(list, line);) {
    std::istringstream fields(line);
    Job job;
    std::string in, out;
    // Fields are split at white space, so neither path may contain any.
    if (!(fields >> in)) continue;  // blank line
    if (!(fields >> out)) {
      std::fprintf(stderr, "%s: a line without an output: %s\n", argv[1], line.c_str());
      // A malformed line ends the run before any file is decoded.
      return 1;
    }
    jobs.push_back({in, out});
  }

  const auto start = std::chrono::steady_clock::now();
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> failed{0};
  std::atomic<std::uint64_t> audio_ms{0};
  std::mutex print;
  auto work = [&] {
    // Each worker claims an index by an atomic increment, so no two take the same job. The job
    // list no longer changes once threads run, so it is read without a lock.
    for (std::size_t i = next++; i < jobs.size(); i = next++) {
      const Job& job = jobs[i];
      std::string problem;
      auto decoded = codec_core::decode_audio_file(job.in);
      if (!decoded) {
        problem = decoded.error().to_string();
      } else {
        const auto features = onset_core::compute_frame_spectrogram(*decoded);
        // Summed as whole milliseconds in an integer, and counted once a file is decoded, even if
        // its output then fails.
        audio_ms += static_cast<std::uint64_t>(decoded->duration_seconds() * 1000.0);
        if (!features || !write_features(job.out, *features)) problem = "cannot write " + job.out.string();
      }
      if (!problem.empty()) {
        // A failed file is counted and the worker goes on to the next; the lock keeps messages
        // from different threads apart.
        ++failed;
        std::lock_guard guard(print);
        std::fprintf(stderr, "%s: %s\n", job.in.c_str(), problem.c_str());
      }
    }
  };
  std::vector<std::thread> threads;
  // Counts from 1 because the main thread works too: 8 jobs wanted for 3 files start 2 threads,
  // and an empty list starts none.
  for (unsigned t = 1; t < std::min<std::size_t>(jobs_wanted, jobs.size()); ++t) threads.emplace_back(work);
  work();
  // The workers use these locals by reference, so they must finish before the totals are read and
  // main returns.
  for (auto& t : threads) t.join();
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::printf("%zu files, %zu failed, %.1f s of audio in %.1f s\n", jobs.size(), failed.load(),
              static_cast<double>(audio_ms.load()) / 1000.0, took.count());
  return failed == 0 ? 0 : 1;
}
