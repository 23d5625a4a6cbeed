/*
 * Runs an ONNX model on one window of stereo audio and blends the windows back into whole-song
 * stems. chunk_weights allocates an accumulator that every window shares, fill_chunk_input copies
 * song frames into the model's input, and run_chunk calls ONNX Runtime and passes the checked
 * result to overlap_add_chunk. Each window adds its weighted samples to the stems and its weights
 * to weight_sum. Dividing by that sum in normalize_accumulated_stems must wait until the last
 * window is in, because until then the stems hold weighted sums and not audio.
 */
#include "demix_core/chunked_inference.hpp"

#include <cmath>
#include <new>

#include "onnx_core/ort_api.hpp"

namespace demix_core {
namespace {

// The sample loops ask for cancellation only at indices 0, 16384, 32768 and so on, so the check
// costs little per sample yet a stop is still noticed within a window.
constexpr std::uint64_t kPollEvery = 16384;

bool cancelled_at(std::uint64_t i, const SeparationOptions& options) {
  return i % kPollEvery == 0 && options.is_cancelled();
}

// Text for error messages: {1, 4, 2, 100} becomes "[1, 4, 2, 100]", and an empty shape becomes
// "[]".
std::string shape_text(const std::vector<std::int64_t>& shape) {
  std::string out = "[";
  for (std::size_t i = 0; i < shape.size(); ++i) {
    if (i != 0) out += ", ";
    out += std::to_string(shape[i]);
  }
  return out + "]";
}

}  // namespace

// Builds a flat window with a linear ramp over each outer quarter. For w = 16, q is 4 and the
// divisor 3, so both ends climb through 0, 1/3, 2/3, 1 and the eight middle weights stay 1.
std::vector<float> chunk_window(std::uint64_t w) {
  std::vector<float> window(w, 1.0f);
  // Below 8 the quarter would be 0 or 1 long, which makes q - 1 wrap around or become a zero
  // divisor, so short windows stay all ones.
  if (w >= 8) {
    const std::uint64_t q = w / 4;
    const float divisor = static_cast<float>(q - 1);
    for (std::uint64_t j = 0; j < q; ++j) {
      const float v = static_cast<float>(j) / divisor;
      window[j] = v;
      window[w - 1 - j] = v;
    }
  }
  return window;
}

// Each row gets an interleaved stereo buffer, while weight_sum has one entry per frame because
// both channels and all rows share the same weights.
base_core::expected<OverlapAccumulator, DemixError> chunk_weights(std::size_t rows, std::uint64_t frames,
                                                                  std::uint64_t window_length) {
  OverlapAccumulator acc;
  try {
    acc.stems.assign(rows, std::vector<float>(frames * 2, 0.0f));
    acc.weight_sum.assign(frames, 0.0f);
    acc.window = chunk_window(window_length);
  } catch (const std::exception&) {
    // Two floats per frame and row, one weight per frame, plus the window, at 4 bytes each. With 4
    // rows, 1000 frames and a window of 100 that is (1000 * 9 + 100) * 4 = 36400. The 128-bit type
    // keeps a huge frame count from wrapping in the error report.
    const unsigned __int128 bytes = (static_cast<unsigned __int128>(frames) * (2 * rows + 1) + window_length) * 4;
    return base_core::unexpected(DemixError::allocation_failed("separation accumulators", bytes));
  }
  return acc;
}

// Needs right to be at least as long as left, since left alone sets the loop length, and a source
// with two channels.
base_core::expected<void, DemixError> fill_chunk_input(std::span<float> left, std::span<float> right,
                                                       const pcm_core::AudioBuffer& source, std::uint64_t first_frame,
                                                       const SeparationOptions& options) {
  const std::uint64_t frames = source.frame_count();
  const auto& s = source.samples;
  for (std::uint64_t i = 0; i < left.size(); ++i) {
    if (cancelled_at(i, options)) return base_core::unexpected(DemixError::cancelled());
    const std::uint64_t f = first_frame + i;
    float l = 0.0f, r = 0.0f;
    // Frames past the end of the song stay zero, so the last window is padded with silence to its
    // full length.
    if (f < frames) {
      // Planar samples hold the whole left channel and then the whole right one; interleaved
      // samples alternate. With 100 frames, frame 5 is read from 5 and 105 when planar, from 10
      // and 11 otherwise.
      if (source.planar) {
        l = s[f];
        r = s[frames + f];
      } else {
        l = s[2 * f];
        r = s[2 * f + 1];
      }
    }
    left[i] = l;
    right[i] = r;
  }
  return {};
}

// Accepts only {1, stems, 2, frames}. Ruling out negative sizes here is what lets run_chunk and
// overlap_add_chunk cast them to unsigned. Zero stems or zero frames still pass and are dealt with
// there.
base_core::expected<void, DemixError> check_output_shape(const std::vector<std::int64_t>& shape) {
  if (shape.size() != 4 || shape[0] != 1 || shape[2] != 2 || shape[1] < 0 || shape[3] < 0) {
    return base_core::unexpected(DemixError::inference_failed("unexpected HTDemucs output shape: " + shape_text(shape)));
  }
  return {};
}

// Relies on a shape that check_output_shape accepted, on valid being no longer than acc.window or
// the output, and on first_frame + valid staying inside the accumulators. Both error checks finish
// before the first addition, so a bad output leaves acc untouched; a cancellation midway leaves it
// partly added and unfit for use.
base_core::expected<void, DemixError> overlap_add_chunk(OverlapAccumulator& acc, const OutputTensorView& output,
                                                        std::span<const TargetRow> targets, std::uint64_t first_frame,
                                                        std::uint64_t valid, const SeparationOptions& options) {
  const auto S = static_cast<std::uint64_t>(output.shape[1]);
  for (const auto& target : targets) {
    if (target.row >= S) {
      return base_core::unexpected(DemixError::inference_failed(
          "HTDemucs output has " + std::to_string(S) + " stems, but the selected specialist row is missing"));
    }
  }
  if (valid == 0) return {};
  // A model that produces NaN or infinity would poison every later frame it overlaps.
  for (const auto& target : targets) {
    for (std::uint64_t c = 0; c < 2; ++c) {
      for (std::uint64_t i = 0; i < valid; ++i) {
        if (!std::isfinite(output.at(target.row, c, i))) {
          return base_core::unexpected(DemixError::inference_failed("HTDemucs output holds non-finite samples"));
        }
      }
    }
  }
  for (std::uint64_t i = 0; i < valid; ++i) {
    if (cancelled_at(i, options)) return base_core::unexpected(DemixError::cancelled());
    // Added once per window, not once per target, because all stems are later divided by the same
    // sum.
    acc.weight_sum[first_frame + i] += acc.window[i];
  }
  for (std::size_t k = 0; k < targets.size(); ++k) {
    // Accumulator stems follow the order of targets, while r picks the row in the model output. A
    // single target with row 1 therefore reads output row 1 but writes stem 0.
    auto& stem = acc.stems[k];
    const std::uint64_t r = targets[k].row;
    for (std::uint64_t i = 0; i < valid; ++i) {
      if (cancelled_at(i, options)) return base_core::unexpected(DemixError::cancelled());
      const float w = acc.window[i];
      stem[2 * (first_frame + i)] += output.at(r, 0, i) * w;
      stem[2 * (first_frame + i) + 1] += output.at(r, 1, i) * w;
    }
  }
  return {};
}

// chunk_data must hold 2 * window_length floats, all left samples first and then all right ones,
// to match the {1, 2, window} tensor shape.
base_core::expected<void, DemixError> run_chunk(const SeparationSession& session, std::span<float> chunk_data,
                                                std::uint64_t window_length, const SeparationOptions& options,
                                                std::uint64_t valid, OverlapAccumulator& acc,
                                                std::span<const TargetRow> targets, std::uint64_t first_frame) {
  using onnx_core::OrtOwned;
  const OrtApi* api = onnx_core::ort_api();
  const auto runtime_error = [](OrtStatus* s) {
    return base_core::unexpected(DemixError::inference_failed(onnx_core::take_status_message(s)));
  };
  OrtMemoryInfo* raw_info = nullptr;
  if (OrtStatus* s = api->CreateCpuMemoryInfo(OrtDeviceAllocator, OrtMemTypeDefault, &raw_info)) return runtime_error(s);
  OrtOwned<OrtMemoryInfo> info(raw_info);
  const std::int64_t shape[3] = {1, 2, static_cast<std::int64_t>(window_length)};
  OrtValue* raw_input = nullptr;
  // The tensor borrows chunk_data instead of copying it, so that buffer must stay alive and
  // unchanged until Run returns.
  if (OrtStatus* s = api->CreateTensorWithDataAsOrtValue(raw_info, chunk_data.data(), chunk_data.size() * sizeof(float),
                                                         shape, 3, ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT, &raw_input)) {
    return runtime_error(s);
  }
  OrtOwned<OrtValue> input(raw_input);
  const char* input_name = session.input_name.c_str();
  const char* output_name = session.output_name.c_str();
  OrtValue* raw_output = nullptr;
  OrtStatus* run_status = api->Run(session.session.get(), session.run_options.get(), &input_name, &raw_input, 1,
                                   &output_name, 1, &raw_output);
  // Ownership is taken before the status is looked at, so an output is released on the error paths
  // too.
  OrtOwned<OrtValue> output(raw_output);
  if (run_status != nullptr) {
    std::string why = onnx_core::take_status_message(run_status);
    // A run that fails after the caller asked to stop is reported as cancelled, not as a model
    // failure.
    if (options.is_cancelled()) return base_core::unexpected(DemixError::cancelled());
    return base_core::unexpected(DemixError::inference_failed("Inference failed: " + why));
  }
  if (options.is_cancelled()) return base_core::unexpected(DemixError::cancelled());

  OrtTensorTypeAndShapeInfo* raw_shape = nullptr;
  if (OrtStatus* s = api->GetTensorTypeAndShape(raw_output, &raw_shape)) return runtime_error(s);
  OrtOwned<OrtTensorTypeAndShapeInfo> shape_info(raw_shape);
  ONNXTensorElementDataType type{};
  std::size_t rank = 0, count = 0;
  if (OrtStatus* s = api->GetTensorElementType(raw_shape, &type)) return runtime_error(s);
  // The data pointer is read as float below, so another element type has to be refused first.
  if (type != ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT) {
    return base_core::unexpected(DemixError::inference_failed("model output is not a 32-bit float tensor"));
  }
  if (OrtStatus* s = api->GetDimensionsCount(raw_shape, &rank)) return runtime_error(s);
  std::vector<std::int64_t> dims(rank);
  if (OrtStatus* s = api->GetDimensions(raw_shape, dims.data(), rank)) return runtime_error(s);
  if (OrtStatus* s = api->GetTensorShapeElementCount(raw_shape, &count)) return runtime_error(s);
  TRY_VOID(check_output_shape(dims));
  float* data = nullptr;
  if (OrtStatus* s = api->GetTensorMutableData(raw_output, reinterpret_cast<void**>(&data))) return runtime_error(s);
  const OutputTensorView view{std::span<const float>(data, count), dims};
  const auto T = static_cast<std::uint64_t>(dims[3]);
  // The model may return fewer frames than asked for; only the part that exists is added. The view
  // points into memory owned by output, which lives until this call is done.
  return overlap_add_chunk(acc, view, targets, first_frame, std::min(T, valid), options);
}

// Takes the accumulator by value so that the finished stems can be moved out without a copy.
base_core::expected<std::vector<std::vector<float>>, DemixError> normalize_accumulated_stems(
    OverlapAccumulator acc, const SeparationOptions& options) {
  constexpr float kFloor = 1e-8f;
  for (auto& stem : acc.stems) {
    if (options.is_cancelled()) return base_core::unexpected(DemixError::cancelled());
    const std::uint64_t n = std::min<std::uint64_t>(acc.weight_sum.size(), stem.size() / 2);
    for (std::uint64_t i = 0; i < n; ++i) {
      if (cancelled_at(i, options)) return base_core::unexpected(DemixError::cancelled());
      // Overlapping weights need not add up to 1: where a weight of 1 meets one of 1/3, the sum is
      // 4/3 and dividing by it restores the level. The floor keeps frames with zero weight, such
      // as the first ramp sample, from becoming 0 / 0.
      const float d = std::fmax(acc.weight_sum[i], kFloor);
      stem[2 * i] /= d;
      stem[2 * i + 1] /= d;
    }
  }
  return std::move(acc.stems);
}

}  // namespace demix_core
