/*
 * Runs a whole separation: it verifies the model file, binds the runtime, opens a session, feeds
 * the song through overlapping windows and turns the summed result into named stems. Each window
 * is copied into one reused buffer, run, and added into an accumulator at its offset; the
 * accumulator is normalized only after the last window. The target rows chosen at the start link
 * model output rows to stem names, so their order must match the accumulated buffers to the end.
 * Cancellation is checked between the steps and inside the long loops.
 */
#include "demix_core/specialist_run.hpp"

#include <chrono>
#include <cmath>

#include "demix_core/model_verification.hpp"
#include "demix_core/separation_session.hpp"
#include "onnx_core/resource_roots.hpp"

namespace demix_core {
namespace {

constexpr std::uint64_t kPollEvery = 16384;
// The model's folder, its parent and grandparent; never up to the root.
constexpr int kModelAncestorLevels = 3;

// Used when the request carries no pinned location: looks beside the model.
base_core::expected<void, DemixError> find_and_bind_onnxruntime(const std::filesystem::path& model_path) {
  onnx_core::RuntimeSearch search;
  std::error_code ec;
  std::filesystem::path folder = std::filesystem::absolute(model_path, ec).parent_path();
  // A path that cannot be made absolute adds no folders, but the environment variable and the
  // search itself still get their turn. For /a/m.onnx only /a is searched, because the root has no
  // relative path.
  for (int level = 0; !ec && level < kModelAncestorLevels && folder.has_relative_path(); ++level) {
    search.add_folder(folder / "models/onnxruntime");
    search.add_folder(folder / "onnxruntime");
    folder = folder.parent_path();
  }
  if (auto explicit_path = onnx_core::env_path("ORT_DYLIB_PATH")) search.set_explicit(*explicit_path);
  auto bound = onnx_core::resolve_and_bind_onnx_runtime(search);
  if (!bound) return base_core::unexpected(DemixError::inference_failed(bound.error().to_string()));
  return {};
}

SeparationProgress separating(std::uint64_t k, std::uint64_t n) {
  // Window progress fills the span from 0.40 to 0.86, between loading and finalizing. After window
  // 1 of 3 the fraction is 0.40 + 0.46 / 3, about 0.5533.
  float fraction = std::fmin(0.40f + 0.46f * static_cast<float>(k) / static_cast<float>(n), 1.0f);
  if (!std::isfinite(fraction)) fraction = 0.0f;
  return SeparationProgress{std::min(k, n), n, fraction, SeparationStage::Separating};
}

}  // namespace

// The result is at least 1, so the window loop moves forward, and at most the window length, so no
// frames are skipped between windows. A window of 3 in quarter mode gives 3 / 4 = 0, hence 1; a
// model hop of 900 with a window of 100 gives 100.
std::uint64_t effective_hop(std::uint64_t model_hop, std::uint64_t window, WindowOverlap overlap) {
  std::uint64_t h = overlap == WindowOverlap::ModelHop ? model_hop
                    : overlap == WindowOverlap::HalfWindow ? window / 2 : window / 4;
  if (h == 0) return 1;
  return std::min(h, std::max<std::uint64_t>(window, 1));
}

// Each row keeps its index in the model's declared stems, even when it is the only one chosen: row
// 3 of drums, bass, other, vocals gives a single entry, vocals with index 3. Without a requested
// row, all stems are taken in declared order.
base_core::expected<std::vector<TargetRow>, DemixError> select_target_rows(const SpecialistRequest& request) {
  std::vector<TargetRow> rows;
  if (request.target_row) {
    const std::uint64_t r = *request.target_row;
    if (r >= request.declared_stems.size()) {
      return base_core::unexpected(DemixError::inference_failed(
          "HTDemucs specialist target row " + std::to_string(r) + " is outside " +
          std::to_string(request.declared_stems.size()) + " declared stems"));
    }
    rows.push_back({request.declared_stems[r], r});
  } else {
    for (std::uint64_t i = 0; i < request.declared_stems.size(); ++i) rows.push_back({request.declared_stems[i], i});
  }
  return rows;
}

base_core::expected<std::vector<SeparatedStem>, DemixError> build_stem_outputs(
    std::vector<std::pair<std::string, std::vector<float>>> named, std::uint64_t frames,
    const SeparationOptions& options) {
  std::vector<SeparatedStem> stems;
  std::vector<float> rms;
  for (auto& [name, buffer] : named) {
    if (options.is_cancelled()) return base_core::unexpected(DemixError::cancelled());
    // A buffer shorter than `frames` is read only as far as it goes; a longer one is trimmed
    // below.
    const std::uint64_t pairs = std::min<std::uint64_t>(frames, buffer.size() / 2);
    double sum = 0.0;
    for (std::uint64_t i = 0; i < pairs; ++i) {
      if (i % kPollEvery == 0 && options.is_cancelled()) return base_core::unexpected(DemixError::cancelled());
      const double l = buffer[2 * i], r = buffer[2 * i + 1];
      sum += l * l + r * r;
    }
    buffer.resize(pairs * 2);
    // Dividing by `frames`, not `pairs`, counts missing frames as silence. The sum covers both
    // channels without halving, which raises all levels by the same factor and so cancels out in
    // the ratio below.
    rms.push_back(static_cast<float>(std::sqrt(sum / static_cast<double>(std::max<std::uint64_t>(frames, 1)))));
    SeparatedStem stem;
    stem.audio.layout = pcm_core::ChannelLayout::stereo();
    stem.audio.samples = std::move(buffer);
    stem.audio.sample_rate = 44100;
    stem.audio.planar = false;
    stem.kind = parse_stem_name(name);
    stems.push_back(std::move(stem));
  }
  // Confidence is a stem's level relative to the loudest one, so it needs all levels first. Levels
  // of 1.414 and 0.707 give 1.0 and 0.5; if all stems are silent the peak is 0 and each gets 0
  // instead of a division by zero.
  float peak = 0.0f;
  for (float v : rms) peak = std::fmax(peak, v);
  for (std::size_t i = 0; i < stems.size(); ++i) {
    stems[i].confidence = peak > 0.0f ? std::fmin(std::fmax(rms[i] / peak, 0.0f), 1.0f) : 0.0f;
  }
  return stems;
}

base_core::expected<SeparationOutput, DemixError> sunder_ort_separate(const SpecialistRequest& request,
                                                                      const pcm_core::AudioBuffer& audio,
                                                                      const SeparationOptions& options) {
  if (options.is_cancelled()) return base_core::unexpected(DemixError::cancelled());
  // The session is built from the bytes that were hashed, never from a second read of the path.
  const std::vector<std::uint8_t> model = TRY(verify_model_file(request.model_path, request.expected_sha256, options));
  if (request.runtime) {
    auto bound = onnx_core::bind_onnx_runtime(*request.runtime);
    if (!bound) return base_core::unexpected(DemixError::inference_failed(bound.error().to_string()));
  } else {
    TRY_VOID(find_and_bind_onnxruntime(request.model_path));
  }
  const std::uint64_t window = request.window;
  const std::uint64_t hop = effective_hop(request.hop, window, options.overlap);
  const std::vector<TargetRow> targets = TRY(select_target_rows(request));

  options.report_stage(SeparationStage::LoadingModel, 0.30f);
  SeparationSession session = TRY(create_separation_session(model, options));
  options.report_stage(SeparationStage::LoadingModel, 0.38f);
  if (options.is_cancelled()) return base_core::unexpected(DemixError::cancelled());

  const std::uint64_t frames = audio.frame_count();
  OverlapAccumulator acc = TRY(chunk_weights(targets.size(), frames, window));
  std::vector<float> chunk;
  try {
    chunk.assign(window * 2, 0.0f);
  } catch (const std::exception&) {
    // Two channels of four-byte floats make window * 8 bytes; widening before the multiplication
    // keeps the reported size from wrapping.
    return base_core::unexpected(DemixError::allocation_failed("separation window", static_cast<unsigned __int128>(window) * 8));
  }
  // Both spans point into `chunk`, so it must not be resized while the loop runs.
  const std::span<float> left(chunk.data(), window), right(chunk.data() + window, window);

  // Rounds up to the number of loop passes: 400000 frames with a hop of 171990 give 3. The minimum
  // of 1 keeps the progress division valid.
  const std::uint64_t n = std::max<std::uint64_t>(1, (frames + hop - 1) / hop);
  // The clock starts here, so elapsed_ms leaves out hashing, runtime binding and model loading.
  const auto start = std::chrono::steady_clock::now();
  std::uint64_t k = 0;
  for (std::uint64_t offset = 0; offset < frames; offset += hop) {
    if (options.is_cancelled()) return base_core::unexpected(DemixError::cancelled());
    // The two halves of `chunk` are already the planar [1, 2, W] layout the model takes.
    TRY_VOID(fill_chunk_input(left, right, audio, offset, options));
    // The last windows may reach past the end of the song. At offset 343980 of 400000 frames, only
    // 56020 frames count.
    const std::uint64_t valid = std::min(frames - offset, window);
    TRY_VOID(run_chunk(session, chunk, window, options, valid, acc, targets, offset));
    ++k;
    options.report(separating(k, n));
  }
  options.report_stage(SeparationStage::Finalizing, 0.90f);
  auto buffers = TRY(normalize_accumulated_stems(std::move(acc), options));
  if (options.is_cancelled()) return base_core::unexpected(DemixError::cancelled());
  std::vector<std::pair<std::string, std::vector<float>>> named;
  // Buffers are matched to names by position, in the order of `targets`.
  for (std::size_t i = 0; i < std::min(targets.size(), buffers.size()); ++i) {
    named.emplace_back(targets[i].name, std::move(buffers[i]));
  }
  SeparationOutput out;
  out.stems = TRY(build_stem_outputs(std::move(named), frames, options));
  const auto elapsed = std::chrono::steady_clock::now() - start;
  out.elapsed_ms = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
  out.backend = "sunder-ort";
  out.model = request.model_name;
  out.model_version = request.model_id;
  out.model_sha256 = request.expected_sha256;
  out.input_sample_rate = audio.sample_rate;
  out.output_sample_rate = 44100;
  options.report_stage(SeparationStage::Finished, 1.0f);
  return out;
}

}  // namespace demix_core
