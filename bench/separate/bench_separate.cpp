// bench-separate [THREADS]: without an argument runs itself once per thread count, so that
// each figure of peak memory belongs to one separation alone.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base_core/sha256.hpp"
#include "demix_core/classic_backend.hpp"
#include "demix_core/chunked_inference.hpp"
#include "demix_core/pinned_digests.hpp"
#include "demix_core/specialist_run.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// 180 s at 44100 Hz is 7,938,000 frames. A frame is one sample per channel, so the interleaved
// stereo buffer holds twice as many floats.
constexpr std::uint64_t kFrames = 180ull * 44100;
constexpr std::uint64_t kWindow = demix_core::kHtdemucsWindow;
// Half a window, used by own_work_seconds and the heading. The separation is not handed this
// value, so the measured share is comparable only while both step alike.
constexpr std::uint64_t kHop = kWindow / 2;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Linux gives ru_maxrss in KiB, so dividing by 1024 yields MiB. It is a high-water mark that does
// not fall when memory is freed, which makes the moment of each reading matter.
double peak_rss_mb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The name carries the parent's process id, so all children of one main share a file: the first
// child generates it and the later ones find it there.
fs::path heavy_model() {
  const fs::path out = fs::temp_directory_path() / ("tolvane-bench-heavy-" + std::to_string(getppid()) + ".onnx");
  if (!fs::exists(out)) {
    const std::string cmd = std::string(TOLVANE_PYTHON_PATH) + " " + TOLVANE_SOURCE_ROOT +
                            "/testing/tolvane-testing/models/standin_models.py heavy " + out.string();
    if (std::system(cmd.c_str()) != 0) std::exit(2);
  }
  return out;
}

// Taking i modulo 44100 keeps the sine's argument below about 1,381. Over the full length it would
// reach about 248,000, where neighbouring floats lie 1/64 apart and the tone would turn coarse.
pcm_core::AudioBuffer song() {
  pcm_core::AudioBuffer audio;
  audio.layout = pcm_core::ChannelLayout::stereo();
  audio.sample_rate = 44100;
  audio.samples.resize(kFrames * 2);
  for (std::uint64_t i = 0; i < kFrames; ++i) {
    audio.samples[2 * i] = 0.5f * std::sin(0.0313f * static_cast<float>(i % 44100));
    audio.samples[2 * i + 1] = 0.4f * std::sin(0.0171f * static_cast<float>(i % 44100));
  }
  return audio;
}

// Seconds of our own work in one separation: filling every window, overlap-adding a model
// output of the real shape, dividing by the weights and building the stem. Measured alone so
// that the machine's load on ONNX Runtime's threads does not blur it.
double own_work_seconds(const pcm_core::AudioBuffer& audio) {
  const auto start = Clock::now();
  auto acc = *demix_core::chunk_weights(1, kFrames, kWindow);
  std::vector<float> chunk(kWindow * 2, 0.0f);
  // The element count must equal the product of the view's shape, 1 x 4 x 2 x kWindow. A constant
  // fill is enough, since only the time spent moving the data counts.
  std::vector<float> output(4 * 2 * kWindow, 0.25f);
  const demix_core::OutputTensorView view{output, {1, 4, 2, static_cast<std::int64_t>(kWindow)}};
  const std::vector<demix_core::TargetRow> drums{{"drums", 0}};
  // Planar layout: the left channel fills the first half of chunk and the right the second. Both
  // spans point into chunk, so it must not be resized while they are in use.
  const std::span<float> left(chunk.data(), kWindow), right(chunk.data() + kWindow, kWindow);
  // The last windows reach past the end of the song, so overlap-add is told how many frames are
  // real. The loop condition keeps the unsigned kFrames - offset from wrapping.
  for (std::uint64_t offset = 0; offset < kFrames; offset += kHop) {
    (void)demix_core::fill_chunk_input(left, right, audio, offset, {});
    (void)demix_core::overlap_add_chunk(acc, view, drums, offset, std::min(kFrames - offset, kWindow), {});
  }
  auto buffers = *demix_core::normalize_accumulated_stems(std::move(acc), {});
  std::vector<std::pair<std::string, std::vector<float>>> named;
  named.emplace_back("drums", std::move(buffers[0]));
  (void)demix_core::build_stem_outputs(std::move(named), kFrames, {});
  return seconds_since(start);
}

// The status tells main which stage failed: 4 for binding the runtime, 5 for the separation;
// heavy_model exits with 2 itself.
int run_one(int threads) {
  // Set before the runtime is bound and the separation starts, so the thread count is in place for
  // both.
  setenv("AUDIO_CORE_ORT_INTRA_THREADS", std::to_string(threads).c_str(), 1);
  const fs::path model_path = heavy_model();
  auto location = onnx_core::identify_onnx_runtime(TOLVANE_BENCH_ORT_LIBRARY);
  if (!location || !onnx_core::bind_onnx_runtime(*location)) return 4;
  const std::string digest = *base_core::sha256_file_hex(model_path);
  // The model is generated on the spot, so its digest is computed from the file and pinned before
  // the separation begins.
  demix_core::set_pinned_model_digest_for_testing(demix_core::SeparationModel::DrumsSpecialist, digest);
  const auto audio = song();
  const double baseline_mb = peak_rss_mb();

  const auto start = Clock::now();
  auto request = demix_core::SeparationRequest{}.with_model_path(model_path).with_runtime(*location);
  auto out = demix_core::classic_backend_separate(request, audio, {});
  const double total = seconds_since(start);
  if (!out) {
    std::fprintf(stderr, "%s\n", out.error().message().c_str());
    return 5;
  }
  // Read before own_work_seconds, whose own buffers could otherwise raise the peak.
  const double peak_mb = peak_rss_mb();
  const double own = own_work_seconds(audio);
  const double song_mb = static_cast<double>(audio.samples.size() * sizeof(float)) / (1024.0 * 1024.0);
  const double model_mb = static_cast<double>(fs::file_size(model_path)) / (1024.0 * 1024.0);
  std::printf("threads %d: %.2f s, outside Run %.1f %% (%.2f s of chunking, copying and overlap-add), peak RSS %.0f MiB (%.0f MiB before the run; song %.0f MiB + model %.1f MiB, target < %.0f MiB)\n",
              threads, total, 100.0 * own / total, own, peak_mb, baseline_mb, song_mb, model_mb,
              1.5 * (song_mb + model_mb));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) return run_one(std::atoi(argv[1]));
  std::printf("bench-separate: %llu frames (3 min stereo 44.1 kHz), window %llu, hop %llu\n",
              static_cast<unsigned long long>(kFrames), static_cast<unsigned long long>(kWindow),
              static_cast<unsigned long long>(kHop));
  // Flushed before the first child starts, so the heading comes ahead of the children's lines even
  // when stdout is a file or pipe.
  std::fflush(stdout);
  int status = 0;
  for (int threads : {1, 2, 4, 8}) {
    const pid_t pid = fork();
    if (pid == 0) {
      const std::string arg = std::to_string(threads);
      // /proc/self/exe names the running binary whatever argv[0] or the working directory is. The
      // _exit below is reached only if execl fails.
      execl("/proc/self/exe", argv[0], arg.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    int code = 0;
    waitpid(pid, &code, 0);
    // A child that fails or dies from a signal marks the whole run as failed, but the remaining
    // thread counts are still measured.
    if (!WIFEXITED(code) || WEXITSTATUS(code) != 0) status = 1;
  }
  std::error_code ec;
  // getpid() here equals getppid() in the children, so this is the file they shared. The
  // error_code overload keeps a missing file from throwing.
  fs::remove(fs::temp_directory_path() / ("tolvane-bench-heavy-" + std::to_string(getpid()) + ".onnx"), ec);
  return status;
}
