#pragma once
// The package's documents: the model manifest with its artifacts and tensor descriptions,
// the registry, and a prepared model.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base_core/expected.hpp"

namespace sunder_core {

struct IODesc {
  std::string name;
  std::string layout;
  std::string dtype;
  std::vector<std::string> shape;
};

struct Artifact {
  std::string file;
  std::string sha256;
  std::uint64_t size_bytes = 0;  // 0: no size check
  std::string url;
};

struct ModelManifest {
  std::string name;
  std::string version;
  std::string backend;
  std::string format;
  std::optional<std::uint32_t> opset;
  std::uint32_t sample_rate = 0;
  std::uint64_t window = 0;
  std::uint64_t hop = 0;
  std::vector<std::string> stems;
  std::string input_layout;
  std::string output_layout;
  std::vector<IODesc> inputs;
  std::vector<IODesc> outputs;
  std::vector<Artifact> artifacts;
  std::string entry;
  std::string url;
  std::string sha256;
  std::uint64_t filesize = 0;

  // The artifact to fetch, or the message of why none can be chosen.
  base_core::expected<Artifact, std::string> resolve_artifact() const;
};

struct RegistryEntry {
  std::string name;
  std::string manifest;
};

struct Registry {
  std::string default_model;  // the "default" key
  std::vector<RegistryEntry> models;
};

struct PreparedModel {
  ModelManifest manifest;
  std::filesystem::path local_path;
};

// Reads a manifest document; the error is the JSON reader's text.
base_core::expected<ModelManifest, std::string> parse_model_manifest(std::string_view json);
// Reads a registry document; the error is the JSON reader's text.
base_core::expected<Registry, std::string> parse_registry(std::string_view json);

}  // namespace sunder_core
