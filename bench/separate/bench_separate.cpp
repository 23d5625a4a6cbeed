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
#include "demix_core/model_verification.hpp"
#include "demix_core/pinned_digests.hpp"
#include "demix_core/separation_session.hpp"
#include "onnx_core/ort_api.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kFrames = 180ull * 44100;
constexpr std::uint64_t kWindow = demix_core::kHtdemucsWindow;
constexpr std::uint64_t kHop = kWindow / 2;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

double peak_rss_mb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

fs::path heavy_model() {
  const fs::path out = fs::temp_directory_path() / ("tolvane-bench-heavy-" + std::to_string(getppid()) + ".onnx");
  if (!fs::exists(out)) {
    const std::string cmd = std::string(TOLVANE_PYTHON_PATH) + " " + TOLVANE_SOURCE_ROOT +
                            "/cores/demix-core/tests/standin_models.py heavy " + out.string();
    if (std::system(cmd.c_str()) != 0) std::exit(2);
  }
  return out;
}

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

// Seconds that the windows of one separation spend inside Run alone, on the same session
// settings and tensors, so the remainder of the full separation is our own work.
double run_only_seconds(const std::vector<std::uint8_t>& model) {
  auto session = demix_core::create_separation_session(model, {});
  if (!session) std::exit(3);
  const OrtApi* api = onnx_core::ort_api();
  std::vector<float> chunk(kWindow * 2, 0.1f);
  OrtMemoryInfo* info = nullptr;
  onnx_core::take_status_message(api->CreateCpuMemoryInfo(OrtDeviceAllocator, OrtMemTypeDefault, &info));
  const std::int64_t shape[3] = {1, 2, static_cast<std::int64_t>(kWindow)};
  const std::uint64_t windows = (kFrames + kHop - 1) / kHop;
  const char* in = session->input_name.c_str();
  const char* out = session->output_name.c_str();
  double total = 0.0;
  for (std::uint64_t w = 0; w < windows; ++w) {
    OrtValue* input = nullptr;
    onnx_core::take_status_message(api->CreateTensorWithDataAsOrtValue(
        info, chunk.data(), chunk.size() * sizeof(float), shape, 3, ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT, &input));
    OrtValue* output = nullptr;
    const auto t = Clock::now();
    onnx_core::take_status_message(api->Run(session->session.get(), session->run_options.get(), &in, &input, 1, &out, 1, &output));
    total += seconds_since(t);
    api->ReleaseValue(output);
    api->ReleaseValue(input);
  }
  api->ReleaseMemoryInfo(info);
  return total;
}

int run_one(int threads) {
  setenv("AUDIO_CORE_ORT_INTRA_THREADS", std::to_string(threads).c_str(), 1);
  const fs::path model_path = heavy_model();
  auto location = onnx_core::identify_onnx_runtime(TOLVANE_BENCH_ORT_LIBRARY);
  if (!location || !onnx_core::bind_onnx_runtime(*location)) return 4;
  const std::string digest = *base_core::sha256_file_hex(model_path);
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
  const double peak_mb = peak_rss_mb();
  const auto model = *demix_core::verify_model_file(model_path, digest, {});
  const double in_run = run_only_seconds(model);
  const double song_mb = static_cast<double>(audio.samples.size() * sizeof(float)) / (1024.0 * 1024.0);
  const double model_mb = static_cast<double>(fs::file_size(model_path)) / (1024.0 * 1024.0);
  std::printf("threads %d: %.2f s, outside Run %.1f %%, peak RSS %.0f MiB (%.0f MiB before the run; song %.0f MiB + model %.1f MiB, target < %.0f MiB)\n",
              threads, total, 100.0 * std::fmax(total - in_run, 0.0) / total, peak_mb, baseline_mb, song_mb, model_mb,
              1.5 * (song_mb + model_mb));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) return run_one(std::atoi(argv[1]));
  std::printf("bench-separate: %llu frames (3 min stereo 44.1 kHz), window %llu, hop %llu\n",
              static_cast<unsigned long long>(kFrames), static_cast<unsigned long long>(kWindow),
              static_cast<unsigned long long>(kHop));
  std::fflush(stdout);
  int status = 0;
  for (int threads : {1, 2, 4, 8}) {
    const pid_t pid = fork();
    if (pid == 0) {
      const std::string arg = std::to_string(threads);
      execl("/proc/self/exe", argv[0], arg.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    int code = 0;
    waitpid(pid, &code, 0);
    if (!WIFEXITED(code) || WEXITSTATUS(code) != 0) status = 1;
  }
  std::error_code ec;
  fs::remove(fs::temp_directory_path() / ("tolvane-bench-heavy-" + std::to_string(getpid()) + ".onnx"), ec);
  return status;
}
