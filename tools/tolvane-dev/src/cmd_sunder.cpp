// sunder-prepare and sunder-run: the separation package's model cache and four-stem engine.
#include <cstdint>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "base_core/sha256.hpp"
#include "codec_core/decode.hpp"
#include "pcm_core/audio_buffer.hpp"
#include "command.hpp"
#include "json_text.hpp"
#include "sunder_core/engine.hpp"
#include "sunder_core/model_manager.hpp"
#include "sunder_core/segments.hpp"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Errors go to standard output as JSON, on the same stream as a result, and the 1 it returns lets
// a command end with a single return statement.
int fail(const std::string& text) {
  std::cout << tolvane_dev::json_text(json{{"error", text}}, 2) << "\n";
  return 1;
}

struct Options {
  std::vector<std::string> positional;
  std::optional<std::string> manifest_url;
  std::optional<fs::path> model;
  std::optional<fs::path> out;
  sunder_core::ModelNetSeam seam;
  // Holds the last "--" argument that was not recognised. Empty means the options parsed, and both
  // commands test it before doing any work.
  std::string bad;
};

// --ca-file and --resolve point the client at a developer's own HTTPS server; verification stays on.
Options parse_options(std::span<const std::string> args) {
  Options o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A value option matches only when another argument follows it. A trailing "--out" therefore
    // falls through to the "--" test and ends up in bad, so the command prints its usage.
    const bool has_value = i + 1 < args.size();
    if (a == "--manifest-url" && has_value) o.manifest_url = args[++i];
    else if (a == "--model" && has_value) o.model = args[++i];
    else if (a == "--out" && has_value) o.out = args[++i];
    else if (a == "--ca-file" && has_value) o.seam.ca_file = args[++i];
    else if (a == "--resolve" && has_value) o.seam.resolve.push_back(args[++i]);
    else if (a.starts_with("--")) o.bad = a;
    else o.positional.push_back(a);
  }
  return o;
}

// Lets prepare_model find or fetch the model, then hashes the file at the path it returned. The
// printed digest thus describes the bytes on disk and is not copied from the manifest.
int sunder_prepare(std::span<const std::string> args) {
  const Options o = parse_options(args);
  if (!o.bad.empty() || o.positional.size() > 1) return fail("usage: sunder-prepare NAME [--manifest-url URL]");
  const std::string name = o.positional.empty() ? "" : o.positional[0];
  const auto prepared = sunder_core::prepare_model(name, o.manifest_url, o.seam);
  if (!prepared) return fail(sunder_core::to_string(prepared.error()));
  const auto digest = base_core::sha256_file_hex(prepared->local_path);
  if (!digest) return fail(digest.error());
  const json out{{"path", prepared->local_path.string()}, {"sha256", *digest}, {"name", prepared->manifest.name},
                 {"version", prepared->manifest.version}};
  std::cout << tolvane_dev::json_text(out, 2) << "\n";
  return 0;
}

// Writes a 44-byte header and then the samples exactly as they lie in memory, so the input must
// already be interleaved left, right. Numbers go out in host byte order, which matches RIFF on a
// little-endian machine.
bool write_float_wav(const fs::path& path, const std::vector<float>& interleaved, std::uint32_t rate) {
  std::ofstream out(path, std::ios::binary);
  auto put32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto put16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  // The size fields of RIFF are 32 bits wide, so the sample bytes must fit that range. One second
  // of stereo at 44100 Hz is 88200 floats, or 352800 bytes.
  const std::uint32_t data_bytes = static_cast<std::uint32_t>(interleaved.size() * 4);
  out.write("RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the format chunk and 8 for
  // the data header make 36.
  put32(36 + data_bytes);
  out.write("WAVEfmt ", 8);
  put32(16);
  // Format tag 3 is IEEE float; the 2 after it is the channel count.
  put16(3);
  put16(2);
  put32(rate);
  // Bytes per second: two channels of 4 bytes make 8 per frame, so 44100 Hz gives 352800.
  put32(rate * 8);
  put16(8);
  put16(32);
  out.write("data", 4);
  put32(data_bytes);
  out.write(reinterpret_cast<const char*>(interleaved.data()), data_bytes);
  return static_cast<bool>(out);
}

int sunder_run(std::span<const std::string> args) {
  const Options o = parse_options(args);
  if (!o.bad.empty() || o.positional.size() != 1 || !o.out)
    return fail("usage: sunder-run IN --out DIR [--model FILE | --manifest-url URL]");
  auto decoded = codec_core::decode_audio_file(o.positional[0]);
  if (!decoded) return fail(decoded.error().to_string());
  // Nothing here resamples or remixes, so other input is turned away. The stems are later written
  // with a fixed 44100 Hz stereo header, which these two checks keep true.
  if (decoded->sample_rate != 44100) return fail("sunder-run needs 44100 Hz input");
  if (decoded->channel_count() != 2) return fail("sunder-run needs stereo input");
  // The job takes interleaved samples, so planar audio is converted and interleaved audio is
  // moved. decoded must not be read after this.
  const pcm_core::AudioBuffer audio = decoded->planar ? decoded->to_interleaved() : std::move(decoded).value();

  sunder_core::PreparedModel model;
  if (o.model) {
    // A local file runs under a manifest of the engine's own geometry.
    model.local_path = *o.model;
    model.manifest.name = "HTDemucs-ORT";
    model.manifest.sample_rate = 44100;
    // Window and hop are equal, so each segment starts where the one before it ends, without
    // overlap.
    model.manifest.window = sunder_core::kSegmentLength;
    model.manifest.hop = sunder_core::kSegmentLength;
  } else {
    auto prepared = sunder_core::prepare_model("htdemucs_ort_v1", o.manifest_url, o.seam);
    if (!prepared) return fail(sunder_core::to_string(prepared.error()));
    model = std::move(prepared).value();
  }
  // The model has to be loaded before its manifest is read back and before engine::run is handed
  // to the segment loop.
  if (auto loaded = sunder_core::engine::preload(model); !loaded) return fail(sunder_core::to_string(loaded.error()));
  const auto manifest = sunder_core::engine::loaded_manifest();
  if (!manifest) return fail(sunder_core::to_string(manifest.error()));
  std::vector<std::string> names = manifest->stems;
  // Position ties a name to a model output, so this order must follow the outputs. The local-file
  // branch sets no stems itself, and the list's length also becomes job.outputs.
  if (names.empty()) names = {"vocals", "drums", "bass", "other"};

  sunder_core::SegmentJob job;
  job.interleaved = audio.samples;
  job.window = manifest->window;
  job.hop = manifest->hop;
  job.outputs = names.size();
  const auto separated = sunder_core::separate_segments(job, &sunder_core::engine::run);
  if (!separated) return fail("Inference failed: " + sunder_core::to_string(separated.error().error));

  std::error_code ec;
  // The error code is not examined: if the directory could not be made, opening the first stem
  // file fails and reports the path.
  fs::create_directories(*o.out, ec);
  json stems = json::array();
  for (std::size_t s = 0; s < names.size(); ++s) {
    const fs::path path = *o.out / (names[s] + ".wav");
    if (!write_float_wav(path, (*separated)[s], 44100)) return fail("could not write " + path.string());
    stems.push_back({{"name", names[s]}, {"path", path.string()}});
  }
  // Two samples make one frame, so 88200 samples are reported as 44100 frames.
  std::cout << tolvane_dev::json_text(json{{"frames", audio.samples.size() / 2}, {"stems", stems}}, 2) << "\n";
  return 0;
}

const tolvane_dev::Registration prepare_reg{
    "sunder-prepare", "sunder-prepare NAME [--manifest-url URL] [--ca-file FILE] [--resolve HOST:PORT:ADDR]",
    &sunder_prepare};
const tolvane_dev::Registration run_reg{
    "sunder-run", "sunder-run IN --out DIR [--model FILE | --manifest-url URL]", &sunder_run};

}  // namespace
