// model-status and separate: the drum-stem separation from the command line.
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "codec_core/decode.hpp"
#include "command.hpp"
#include "json_text.hpp"
#include "demix_core/pinned_digests.hpp"
#include "onnx_core/resource_roots.hpp"
#include "tolvane_engine/separate/model_status.hpp"
#include "tolvane_engine/separate/separation_driver.hpp"
#include "tolvane_engine/wav/wav_writer.hpp"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Reports which model and runtime can be found, and runs a separation from song file to stem
// files. A separation checks its arguments and the output folder first, sets the expected model
// digest, decodes the song, runs the model and then writes the stems through temporary names. The
// digest has to be set before the separation runs. Progress goes to stderr as JSON while stdout
// carries only the final result or an error object, so a calling program can parse stdout whole.
int fail(const std::string& text) {
  std::cout << tolvane_dev::json_text(json{{"error", text}}, 2) << "\n";
  return 1;
}

int model_status_command(std::span<const std::string> args) {
  if (!args.empty()) return fail("usage: model-status");
  const auto status = tolvane_engine::model_status();
  json out{{"backend", status.backend},
           {"modelName", status.model_name},
           {"available", status.available},
           {"detail", status.detail},
           {"modelPath", nullptr},
           {"runtimePath", nullptr}};
  // Both paths stay null in the output unless they resolve. The runtime is looked up even without
  // a model, with an empty path in its place.
  auto model = onnx_core::resolve_htdemucs_model();
  if (model) out["modelPath"] = model->string();
  if (auto runtime = onnx_core::resolve_onnxruntime(model ? *model : fs::path())) {
    out["runtimePath"] = runtime->library_path.string();
  }
  std::cout << tolvane_dev::json_text(out, 2) << "\n";
  return 0;
}

// Accepts exactly 64 digits in either letter case. It checks the form only, not whether the digest
// matches a file.
bool is_hex_digest(const std::string& s) {
  if (s.size() != 64) return false;
  for (char c : s) {
    // The cast matters because isxdigit is undefined for negative values, which a plain char can
    // hold for non-ASCII bytes.
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// Both stems go to hidden siblings first and are renamed only once both are complete.
std::optional<std::string> write_stems(const fs::path& dir, const std::vector<tolvane_engine::StemTrack>& tracks) {
  // The process id keeps two runs writing to the same folder from sharing temporary names.
  const std::string suffix = ".tmp-" + std::to_string(::getpid());
  std::vector<std::pair<fs::path, fs::path>> written;
  // Removal errors are ignored so that the original failure is the one reported. A name already
  // renamed no longer exists, and removing it does nothing.
  const auto discard = [&] {
    std::error_code ec;
    for (const auto& [tmp, final_path] : written) fs::remove(tmp, ec);
  };
  for (const auto& track : tracks) {
    const fs::path final_path = dir / (track.id + ".wav");
    const fs::path tmp = dir / ("." + track.id + ".wav" + suffix);
    // Recorded before the write, so a partly written file is also removed when that write fails.
    written.push_back({tmp, final_path});
    tolvane_engine::WavSamples samples{static_cast<std::uint32_t>(track.audio->channel_count()), track.audio->sample_rate,
                                       track.audio->samples, track.audio->planar};
    auto ok = tolvane_engine::write_wav_pcm16(tmp, samples);
    if (!ok) {
      discard();
      return "could not write " + final_path.string() + ": " + ok.error().detail;
    }
  }
  for (const auto& [tmp, final_path] : written) {
    std::error_code ec;
    // Source and target share a folder, so this is a rename within it, and on POSIX it replaces an
    // existing stem of the same name. If a later rename fails, stems already renamed stay.
    fs::rename(tmp, final_path, ec);
    if (ec) {
      discard();
      return "could not write " + final_path.string() + ": " + ec.message();
    }
  }
  return std::nullopt;
}

int separate_command(std::span<const std::string> args) {
  std::optional<fs::path> song, model, out;
  std::optional<std::string> sha256;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // An option in last place has no value, matches none of the branches and ends in the usage
    // text, as does a second song.
    const bool has_value = i + 1 < args.size();
    if (a == "--model" && has_value) {
      model = args[++i];
    } else if (a == "--sha256" && has_value) {
      sha256 = args[++i];
    } else if (a == "--out" && has_value) {
      out = args[++i];
    } else if (!song && !a.starts_with("--")) {
      song = a;
    } else {
      return fail("usage: separate SONG --model FILE --sha256 HEX --out DIR");
    }
  }
  if (!song || !model || !sha256 || !out) return fail("usage: separate SONG --model FILE --sha256 HEX --out DIR");
  if (!is_hex_digest(*sha256)) return fail("--sha256 needs 64 hexadecimal digits");
  std::error_code ec;
  // Checked before decoding and separation, so a mistyped folder does not cost a whole run.
  if (!fs::is_directory(*out, ec)) return fail("output folder does not exist: " + out->string());

  // The developer names the model file it trusts; the application only ever uses the pinned digest.
  demix_core::set_pinned_model_digest_for_testing(demix_core::SeparationModel::DrumsSpecialist, *sha256);
  auto audio = codec_core::decode_audio_file(*song);
  if (!audio) return fail(audio.error().to_string());

  std::optional<onnx_core::OnnxRuntimeLocation> runtime;
  // A runtime that cannot be found is not an error here; the empty optional is passed on to
  // run_separation.
  if (auto found = onnx_core::resolve_onnxruntime(*model)) runtime = *found;
  auto progress = std::make_shared<const std::function<void(const tolvane_engine::JobProgress&)>>(
      [](const tolvane_engine::JobProgress& step) {
        json line{{"fraction", step.fraction}, {"message", step.text}};
        // The window counters are added only when a step has a window total, so a reader must
        // treat both keys as optional.
        if (step.windows > 0) {
          line["window"] = step.window;
          line["windows"] = step.windows;
        }
        std::cerr << tolvane_dev::json_text(line) << "\n";
      });
  auto stems = tolvane_engine::run_separation(*audio, *model, runtime, base_core::CancelToken(), progress, nullptr);
  if (!stems) return fail(stems.error());
  // The stems are moved from here, so everything afterwards works with tracks.
  const auto tracks = tolvane_engine::separated_stem_tracks(std::move(*stems));
  if (auto error = write_stems(*out, tracks)) return fail(*error);

  json files = json::array();
  for (const auto& t : tracks) {
    // This path repeats the naming rule in write_stems, the track id plus ".wav" in the output
    // folder; change the two together.
    files.push_back({{"id", t.id}, {"label", t.label}, {"path", (*out / (t.id + ".wav")).string()},
                     {"durationMs", t.duration_ms}, {"frames", t.audio->frame_count()}});
  }
  std::cout << tolvane_dev::json_text(json{{"stems", files}}, 2) << "\n";
  return 0;
}

const tolvane_dev::Registration model_status_reg{"model-status", "model-status", &model_status_command};
const tolvane_dev::Registration separate_reg{"separate", "separate SONG --model FILE --sha256 HEX --out DIR",
                                             &separate_command};

}  // namespace
