/*
 * Runs an ONNX model on fixed-length stereo windows and returns, per source, the model's waveform
 * output plus the inverse transform of its spectral output. Preloading binds the runtime, reads
 * and checks the model file, builds a CPU session and keeps the first manifest; until that
 * succeeds, running and asking for the manifest both return an error. A run builds waveform and
 * spectrogram tensors, passes them through the session, checks the shapes of the two outputs and
 * sums them. One lock guards the manifest and session building, another the session in use. The
 * free functions at the end share one process-wide engine.
 */
#include "sunder_core/engine.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "base_core/ascii_text.hpp"
#include "base_core/regular_file.hpp"
#include "sunder_core/net.hpp"
#include "base_core/sha256.hpp"
#include "onnx_core/ort_api.hpp"
#include "session.hpp"
#include "sunder_core/dsp.hpp"

namespace sunder_core {
namespace {

using base_core::unexpected;
using onnx_core::OrtOwned;

constexpr const char* kNotPreloaded = "engine::preload() must be called once before using the engine";

// Only presence counts: a variable set to "0" or to an empty string is still set.
bool env_set(const char* name) { return std::getenv(name) != nullptr; }

SunderError failure(std::string text) { return SunderError::other(std::move(text)); }

// Turns a runtime status into this library's error type, so that each C API call can be wrapped in
// TRY_VOID.
base_core::expected<void, SunderError> check(OrtStatus* status) {
  auto checked = onnx_core::ort_check(status);
  if (!checked) return unexpected(failure(checked.error()));
  return {};
}

// {1, 4, 2} becomes "[1, 4, 2]", and an empty shape becomes "[]".
std::string shape_text(const std::vector<std::int64_t>& shape) {
  std::string text = "[";
  for (std::size_t i = 0; i < shape.size(); ++i) text += (i ? ", " : "") + std::to_string(shape[i]);
  return text + "]";
}

// NaN samples are skipped, so an empty or all-NaN span gives 0.
float max_abs(std::span<const float> values) {
  float best = 0.0f;
  for (float v : values)
    if (!std::isnan(v)) best = std::max(best, std::fabs(v));
  return best;
}

// The tensor borrows the vector's memory instead of copying it: the vector must outlive the tensor
// and must not be resized meanwhile. The product of the shape must match the number of floats.
base_core::expected<OrtOwned<OrtValue>, SunderError> float_tensor(std::vector<float>& data,
                                                                  const std::vector<std::int64_t>& shape) {
  const OrtApi* api = onnx_core::ort_api();
  OrtMemoryInfo* raw_info = nullptr;
  TRY_VOID(check(api->CreateCpuMemoryInfo(OrtArenaAllocator, OrtMemTypeDefault, &raw_info)));
  OrtOwned<OrtMemoryInfo> info(raw_info);
  OrtValue* value = nullptr;
  TRY_VOID(check(api->CreateTensorWithDataAsOrtValue(info.get(), data.data(), data.size() * sizeof(float),
                                                     shape.data(), shape.size(),
                                                     ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT, &value)));
  return OrtOwned<OrtValue>(value);
}

// Names come back in the session's index order, which run() relies on to match outputs to names.
base_core::expected<std::vector<std::string>, SunderError> names_of(OrtSession* session, bool inputs) {
  const OrtApi* api = onnx_core::ort_api();
  OrtAllocator* allocator = nullptr;
  TRY_VOID(check(api->GetAllocatorWithDefaultOptions(&allocator)));
  std::size_t count = 0;
  TRY_VOID(check(inputs ? api->SessionGetInputCount(session, &count) : api->SessionGetOutputCount(session, &count)));
  std::vector<std::string> names;
  for (std::size_t i = 0; i < count; ++i) {
    char* name = nullptr;
    TRY_VOID(check(inputs ? api->SessionGetInputName(session, i, allocator, &name)
                          : api->SessionGetOutputName(session, i, allocator, &name)));
    // The runtime allocates each name with this allocator, so it is copied into a string and then
    // given back to the same allocator.
    names.emplace_back(name);
    allocator->Free(allocator, name);
  }
  return names;
}

// The values point into the runtime's tensor and are valid only while the OrtValue they came from
// is alive.
struct TensorView {
  std::vector<std::int64_t> shape;
  std::span<const float> values;
};

base_core::expected<TensorView, SunderError> read_float_tensor(OrtValue* value, const std::string& name) {
  const OrtApi* api = onnx_core::ort_api();
  OrtTensorTypeAndShapeInfo* raw = nullptr;
  TRY_VOID(check(api->GetTensorTypeAndShape(value, &raw)));
  OrtOwned<OrtTensorTypeAndShapeInfo> info(raw);
  ONNXTensorElementDataType type{};
  TRY_VOID(check(api->GetTensorElementType(info.get(), &type)));
  // The data pointer is read as floats below, so another element type has to be refused before
  // that.
  if (type != ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT) return unexpected(failure("Model output '" + name + "' is not a float tensor"));
  std::size_t rank = 0, count = 0;
  TRY_VOID(check(api->GetDimensionsCount(info.get(), &rank)));
  TRY_VOID(check(api->GetTensorShapeElementCount(info.get(), &count)));
  TensorView view;
  // GetDimensions fills a caller-sized array, so the rank has to be known first.
  view.shape.resize(rank);
  TRY_VOID(check(api->GetDimensions(info.get(), view.shape.data(), rank)));
  float* data = nullptr;
  TRY_VOID(check(api->GetTensorMutableData(value, reinterpret_cast<void**>(&data))));
  view.values = std::span<const float>(data, count);
  return view;
}


// The model file's bytes, checked against the manifest's digest when it names one, so the
// session is built from exactly what was verified, not from a file that may have changed since.
base_core::expected<std::vector<std::uint8_t>, SunderError> read_checked_model(const PreparedModel& model) {
  // The manifest's own digest wins, and the chosen artifact's is used only when that is empty. If
  // neither supplies one, the bytes are returned without a comparison.
  std::string digest = model.manifest.sha256;
  if (digest.empty()) {
    if (auto artifact = model.manifest.resolve_artifact()) digest = artifact->sha256;
  }
  auto read = base_core::read_regular_file(model.local_path, kMaxModelFileBytes);
  if (!read) return unexpected(SunderError::other(model.local_path.string() + ": " + read.error().message()));
  std::vector<std::uint8_t> bytes = std::move(*read);
  // The expected digest is lower-cased first, so a manifest may write it in upper case.
  if (!digest.empty() && base_core::sha256_hex(std::span<const std::uint8_t>(bytes)) != base_core::ascii_lower(digest))
    return unexpected(SunderError::checksum(model.local_path.string()));
  return bytes;
}

int machine_threads() {
  // The standard lets hardware_concurrency() return 0 when the count is unknown; 4 is used then,
  // since the result is passed on as an explicit thread count.
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 4 : static_cast<int>(n);
}

}  // namespace

base_core::expected<void, SunderError> Engine::preload(const PreparedModel& model) {
  // Has to come first: building the session below needs the runtime's function table and
  // environment.
  TRY_VOID(ensure_runtime(model.local_path));
  const int threads = machine_threads();
  // Both branches lead to the same CPU session; the variables change only what is printed.
  if (env_set("STEMMER_FORCE_CPU")) {
    if (env_set("DEBUG_STEMS")) std::fprintf(stderr, "ℹ️  STEMMER_FORCE_CPU is set: using CPU only\n");
  } else if (env_set("DEBUG_STEMS")) {
    std::fprintf(stderr, "ℹ️  Configured EP candidates: []\n");
    std::fprintf(stderr, "ℹ️  Using CPU (%d threads) - no GPU features enabled\n", threads);
  }
  // Held while the model is read and built, so concurrent preloads wait here instead of each
  // building a session. Runs take only the session lock and can go on meanwhile.
  std::lock_guard guard(cells_lock_);
  // The first session stays for the life of the process; building another of the same
  // file would only cost its memory (hundreds of MB) to be thrown away.
  if (!session_ || session_model_ != model.local_path) {
    const std::vector<std::uint8_t> bytes = TRY(read_checked_model(model));
    // With a session already present and a different path, the new model is still read, checked
    // and built, so its errors reach the caller, but the new session is then dropped and the first
    // one stays.
    SessionHandle session = TRY(build_cpu_session_from_bytes(bytes, threads));
    if (!session_) {
      // Lock order is cells_lock_, then session_lock_. The session is stored under both, so
      // preload may test it under the first and run() may use it under the second.
      std::lock_guard running(session_lock_);
      session_ = std::move(session);
      session_model_ = model.local_path;
    }
  }
  // Like the session, the manifest is kept from the first successful call and is not replaced
  // later.
  if (!manifest_) manifest_ = model.manifest;
  return {};
}

base_core::expected<ModelManifest, SunderError> Engine::loaded_manifest() const {
  std::lock_guard guard(cells_lock_);
  if (!manifest_) return unexpected(failure(kNotPreloaded));
  return *manifest_;
}

base_core::expected<SourceArray, SunderError> Engine::run(std::span<const float> left, std::span<const float> right) {
  if (left.size() != right.size()) return unexpected(failure("L/R length mismatch"));
  if (left.size() != kSegmentLength)
    return unexpected(failure("Bad window length " + std::to_string(left.size()) + " (expected " +
                              std::to_string(kSegmentLength) + ")"));
  // float_tensor() calls through the function table without testing it, so a missing runtime has
  // to be caught here.
  if (onnx_core::ort_api() == nullptr) return unexpected(failure(kNotPreloaded));

  // Planar layout: the left channel fills the first half and the right channel the second,
  // matching the shape [1, 2, length]. The vector is declared before the tensor that borrows it
  // and so outlives it.
  std::vector<float> waveform(2 * kSegmentLength);
  std::copy(left.begin(), left.end(), waveform.begin());
  std::copy(right.begin(), right.end(), waveform.begin() + kSegmentLength);
  auto input = TRY(float_tensor(waveform, {1, 2, static_cast<std::int64_t>(kSegmentLength)}));

  Spectrogram spec = stft_stereo(left, right, kFftSize, kSpectrogramHop);
  // The tensor's shape is written from the constants, not from the spectrogram, so the two have to
  // agree before the planes are wrapped. The four planes are left real, left imaginary, right real
  // and right imaginary.
  if (spec.bins != kBins || spec.frames != kFrames)
    return unexpected(failure("Spec dims mismatch: got F=" + std::to_string(spec.bins) + ",Frames=" +
                              std::to_string(spec.frames) + ", expected F=" + std::to_string(kBins) +
                              ",Frames=" + std::to_string(kFrames)));
  auto x = TRY(float_tensor(spec.planes, {1, 4, static_cast<std::int64_t>(kBins), static_cast<std::int64_t>(kFrames)}));

  // Taken after the transform, so callers can prepare their inputs in parallel. It is held until
  // the function returns, so inference and the work on its outputs happen for one window at a
  // time.
  std::lock_guard running(session_lock_);
  if (!session_) return unexpected(failure(kNotPreloaded));
  OrtSession* session = session_.get();
  const auto inputs = TRY(names_of(session, true));
  if (std::find(inputs.begin(), inputs.end(), "input") == inputs.end())
    return unexpected(failure("Model missing input 'input'"));
  if (std::find(inputs.begin(), inputs.end(), "x") == inputs.end()) return unexpected(failure("Model missing input 'x'"));
  const auto outputs = TRY(names_of(session, false));

  const char* input_names[] = {"input", "x"};
  const OrtValue* input_values[] = {input.get(), x.get()};
  std::vector<const char*> output_names;
  // These pointers refer to the strings in `outputs`, which must stay unchanged until Run has
  // returned.
  for (const std::string& name : outputs) output_names.push_back(name.c_str());
  // A null entry asks the runtime to allocate that output itself.
  std::vector<OrtValue*> raw_outputs(outputs.size(), nullptr);
  const OrtApi* api = onnx_core::ort_api();
  TRY_VOID(check(api->Run(session, nullptr, input_names, input_values, 2, output_names.data(), output_names.size(),
                          raw_outputs.data())));
  // Each output gets an owner at once, so the early returns below release them all. The tensor
  // views further down depend on this vector staying alive.
  std::vector<OrtOwned<OrtValue>> held;
  for (OrtValue* v : raw_outputs) held.emplace_back(v);
  // Every output was requested in session order, so index i means the same output in `outputs` and
  // in `held`.
  auto find_output = [&](const char* name) -> OrtValue* {
    for (std::size_t i = 0; i < outputs.size(); ++i)
      if (outputs[i] == name) return held[i].get();
    return nullptr;
  };
  OrtValue* freq_value = find_output("output");
  OrtValue* time_value = find_output("add_67");
  if (freq_value == nullptr) return unexpected(failure("Model did not return 'output' (freq domain)"));
  if (time_value == nullptr) return unexpected(failure("Model did not return 'add_67' (time domain)"));

  const TensorView time = TRY(read_float_tensor(time_value, "add_67"));
  const TensorView freq = TRY(read_float_tensor(freq_value, "output"));
  if (env_set("DEBUG_STEMS")) {
    const float time_max = max_abs(time.values), freq_max = max_abs(freq.values);
    std::fprintf(stderr, "Model output stats: time_max=%.6f, freq_max=%.6f\n", time_max, freq_max);
    if (time_max < 1e-10f && freq_max < 1e-10f)
      std::fprintf(stderr,
                   "WARNING: Model outputs are all zeros! This indicates a problem with the execution provider.\n");
  }
  // The waveform output is read at s x 2 x 343980 onward, so its whole shape must hold.
  const std::int64_t sources = time.shape.size() >= 2 ? time.shape[1] : -1;
  const std::vector<std::int64_t> time_expected = {1, sources, 2, static_cast<std::int64_t>(kSegmentLength)};
  if (sources < 0 || time.shape != time_expected)
    return unexpected(failure("Unexpected time output shape: " + shape_text(time.shape) + ", expected [1, " +
                              (sources < 0 ? std::string("S") : std::to_string(sources)) + ", 2, " +
                              std::to_string(kSegmentLength) + "]"));
  // The spectral output must have the same source count as the waveform. That makes
  // istft_sources() return exactly one signal per source, so indexing `spectral` below stays in
  // range.
  const std::vector<std::int64_t> freq_expected = {1, sources, 4, static_cast<std::int64_t>(kBins),
                                                   static_cast<std::int64_t>(kFrames)};
  if (freq.shape != freq_expected)
    return unexpected(failure("Unexpected freq output shape: " + shape_text(freq.shape) + ", expected [1, " +
                              std::to_string(sources) + ", 4, " + std::to_string(kBins) + ", " +
                              std::to_string(kFrames) + "]"));

  const std::size_t s_count = static_cast<std::size_t>(sources);
  const auto spectral = istft_sources(freq.values, s_count, kBins, kFrames, kFftSize, kSpectrogramHop, kSegmentLength);
  if (env_set("DEBUG_STEMS")) {
    for (std::size_t s = 0; s < spectral.size(); ++s)
      std::fprintf(stderr, "iSTFT result [source %zu]: left_max=%.6f, right_max=%.6f\n", s, max_abs(spectral[s].left),
                   max_abs(spectral[s].right));
  }
  SourceArray result;
  result.sources = s_count;
  // Same layout as the waveform output: source after source, each with its whole left channel and
  // then its right. For source 1 the left channel starts at 2 x 343980 = 687960 and the right at
  // 1031940.
  result.values.resize(s_count * 2 * kSegmentLength);
  for (std::size_t s = 0; s < s_count; ++s) {
    const float* wave = time.values.data() + s * 2 * kSegmentLength;
    float* out = result.values.data() + s * 2 * kSegmentLength;
    for (std::size_t j = 0; j < kSegmentLength; ++j) out[j] = wave[j] + spectral[s].left[j];
    for (std::size_t j = 0; j < kSegmentLength; ++j)
      out[kSegmentLength + j] = wave[kSegmentLength + j] + spectral[s].right[j];
  }
  return result;
}

namespace engine {
namespace {
Engine& process_engine() {
  // Concurrent first callers still get one instance, as a local static is initialised once. It is
  // not deleted, so no session release runs during static destruction.
  static Engine* instance = new Engine();  // lives to the end of the process, like its session
  return *instance;
}
}  // namespace

base_core::expected<void, SunderError> preload(const PreparedModel& model) { return process_engine().preload(model); }
base_core::expected<SourceArray, SunderError> run(std::span<const float> left, std::span<const float> right) {
  return process_engine().run(left, right);
}
base_core::expected<ModelManifest, SunderError> loaded_manifest() { return process_engine().loaded_manifest(); }
}  // namespace engine

}  // namespace sunder_core
