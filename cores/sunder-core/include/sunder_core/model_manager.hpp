#pragma once
// Turns a model name into a verified model file in the per-user cache.
#include <filesystem>
#include <optional>
#include <string>

#include "base_core/expected.hpp"
#include "sunder_core/error.hpp"
#include "sunder_core/net.hpp"
#include "sunder_core/types.hpp"

namespace sunder_core {

// Fetches the manifest (from manifest_url, else the registry entry of name; empty name: the
// default) and returns it with a verified cached copy of its model file, downloading when needed.
base_core::expected<PreparedModel, SunderError> prepare_model(const std::string& name,
                                                              const std::optional<std::string>& manifest_url);
// The same, with the HTTP client pointed at a test server.
base_core::expected<PreparedModel, SunderError> prepare_model(const std::string& name,
                                                              const std::optional<std::string>& manifest_url,
                                                              const ModelNetSeam& seam);

// The manifest address of a model in the built-in registry (empty name: the default model).
base_core::expected<std::string, SunderError> resolve_manifest_url(const std::string& name);

// $XDG_CACHE_HOME (else ~/.cache)/sunder-core/models; not created here.
base_core::expected<std::filesystem::path, SunderError> model_cache_dir();

// The cache file name of an artifact: manifest name, "-", eight digest characters, ".", extension.
base_core::expected<std::string, SunderError> cache_file_name(const ModelManifest& manifest,
                                                             const Artifact& artifact);

}  // namespace sunder_core
