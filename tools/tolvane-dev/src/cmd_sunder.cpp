// sunder-prepare and sunder-run: the separation package's model cache and four-stem engine.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "base_core/sha256.hpp"
#include "command.hpp"
#include "sunder_core/engine.hpp"
#include "sunder_core/model_manager.hpp"
#include "sunder_core/segments.hpp"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

int fail(const std::string& text) {
  std::cout << json{{"error", text}}.dump(2) << "\n";
  return 1;
}

struct Options {
  std::vector<std::string> positional;
  std::optional<std::string> manifest_url;
  std::optional<fs::path> model;
  std::optional<fs::path> out;
  sunder_core::NetSeam seam;
  std::string bad;
};

// --ca-file and --resolve point the client at a developer's own HTTPS server; verification stays on.
Options parse_options(std::span<const std::string> args) {
  Options o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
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

int sunder_prepare(std::span<const std::string> args) {
  const Options o = parse_options(args);
  if (!o.bad.empty() || o.positional.size() > 1) return fail("usage: sunder-prepare NAME [--manifest-url URL]");
  const std::string name = o.positional.empty() ? "" : o.positional[0];
  const auto prepared = sunder_core::prepare_model(name, o.manifest_url, o.seam);
  if (!prepared) return fail(sunder_core::to_string(prepared.error()));
  const auto digest = base_core::sha256_file_hex(prepared->local_path);
  if (!digest) return fail(digest.error());
  std::cout << json{{"path", prepared->local_path.string()}, {"sha256", *digest}, {"name", prepared->manifest.name},
                    {"version", prepared->manifest.version}}
                   .dump(2)
            << "\n";
  return 0;
}

struct StereoWav {
  std::vector<float> interleaved;
  std::uint32_t sample_rate = 0;
};

std::uint32_t le32(const char* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
std::uint16_t le16(const char* p) {
  std::uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

// Reads a stereo WAV of 16-bit PCM or 32-bit float samples.
std::optional<StereoWav> read_stereo_wav(const fs::path& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
    error = "not a WAV file: " + path.string();
    return std::nullopt;
  }
  std::uint16_t format = 0, channels = 0, bits = 0;
  StereoWav wav;
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    const std::string id = bytes.substr(at, 4);
    const std::size_t size = le32(bytes.data() + at + 4);
    const std::size_t body = at + 8;
    if (size > bytes.size() - body) break;
    if (id == "fmt " && size >= 16) {
      format = le16(bytes.data() + body);
      channels = le16(bytes.data() + body + 2);
      wav.sample_rate = le32(bytes.data() + body + 4);
      bits = le16(bytes.data() + body + 14);
      if (format == 0xFFFE && size >= 26) format = le16(bytes.data() + body + 24);
    } else if (id == "data") {
      if (channels != 2 || !((format == 1 && bits == 16) || (format == 3 && bits == 32))) {
        error = "sunder-run reads stereo 16-bit PCM or 32-bit float WAV files";
        return std::nullopt;
      }
      const std::size_t width = bits / 8;
      wav.interleaved.resize(size / width);
      for (std::size_t i = 0; i < wav.interleaved.size(); ++i) {
        const char* p = bytes.data() + body + i * width;
        if (format == 3) std::memcpy(&wav.interleaved[i], p, 4);
        else wav.interleaved[i] = static_cast<float>(static_cast<std::int16_t>(le16(p))) / 32768.0f;
      }
      return wav;
    }
    at = body + size + (size & 1);
  }
  error = "WAV file without samples: " + path.string();
  return std::nullopt;
}

bool write_float_wav(const fs::path& path, const std::vector<float>& interleaved, std::uint32_t rate) {
  std::ofstream out(path, std::ios::binary);
  auto put32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto put16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  const std::uint32_t data_bytes = static_cast<std::uint32_t>(interleaved.size() * 4);
  out.write("RIFF", 4);
  put32(36 + data_bytes);
  out.write("WAVEfmt ", 8);
  put32(16);
  put16(3);
  put16(2);
  put32(rate);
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
    return fail("usage: sunder-run IN.wav --out DIR [--model FILE | --manifest-url URL]");
  std::string error;
  const auto wav = read_stereo_wav(o.positional[0], error);
  if (!wav) return fail(error);
  if (wav->sample_rate != 44100) return fail("sunder-run needs 44100 Hz input");

  sunder_core::PreparedModel model;
  if (o.model) {
    // A local file runs under a manifest of the engine's own geometry.
    model.local_path = *o.model;
    model.manifest.name = "HTDemucs-ORT";
    model.manifest.sample_rate = 44100;
    model.manifest.window = sunder_core::kSegmentLength;
    model.manifest.hop = sunder_core::kSegmentLength;
  } else {
    auto prepared = sunder_core::prepare_model("htdemucs_ort_v1", o.manifest_url, o.seam);
    if (!prepared) return fail(sunder_core::to_string(prepared.error()));
    model = std::move(prepared).value();
  }
  if (auto loaded = sunder_core::engine::preload(model); !loaded) return fail(sunder_core::to_string(loaded.error()));
  const auto manifest = sunder_core::engine::loaded_manifest();
  if (!manifest) return fail(sunder_core::to_string(manifest.error()));
  std::vector<std::string> names = manifest->stems;
  if (names.empty()) names = {"vocals", "drums", "bass", "other"};

  sunder_core::SegmentJob job;
  job.interleaved = wav->interleaved;
  job.window = manifest->window;
  job.hop = manifest->hop;
  job.outputs = names.size();
  const auto separated = sunder_core::separate_segments(job, &sunder_core::engine::run);
  if (!separated) return fail("Inference failed: " + sunder_core::to_string(separated.error().error));

  std::error_code ec;
  fs::create_directories(*o.out, ec);
  json stems = json::array();
  for (std::size_t s = 0; s < names.size(); ++s) {
    const fs::path path = *o.out / (names[s] + ".wav");
    if (!write_float_wav(path, (*separated)[s], 44100)) return fail("could not write " + path.string());
    stems.push_back({{"name", names[s]}, {"path", path.string()}});
  }
  std::cout << json{{"frames", wav->interleaved.size() / 2}, {"stems", stems}}.dump(2) << "\n";
  return 0;
}

const tolvane_dev::Registration prepare_reg{
    "sunder-prepare", "sunder-prepare NAME [--manifest-url URL] [--ca-file FILE] [--resolve HOST:PORT:ADDR]",
    &sunder_prepare};
const tolvane_dev::Registration run_reg{
    "sunder-run", "sunder-run IN.wav --out DIR [--model FILE | --manifest-url URL]", &sunder_run};

}  // namespace
