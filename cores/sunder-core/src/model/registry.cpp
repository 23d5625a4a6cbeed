/*
 * Looks up a model's manifest address in a registry compiled into the program, parsing the JSON on
 * each call; an empty name selects the registry's default, and an unknown name is an error that
 * quotes it.
 */
#include "sunder_core/model_manager.hpp"

namespace sunder_core {
namespace {

constexpr std::string_view kBuiltInRegistry = R"({
  "default": "htdemucs_ort_v1",
  "models": [
    {
      "name": "htdemucs_ort_v1",
      "manifest": "https://huggingface.co/sunder/htdemucs-ort/resolve/main/manifest.json"
    }
  ]
}
)";

}  // namespace

base_core::expected<std::string, SunderError> resolve_manifest_url(const std::string& name) {
  auto registry = parse_registry(kBuiltInRegistry);
  if (!registry) return base_core::unexpected(SunderError::other(registry.error()));
  // A default that is missing from the list fails like any unknown name.
  const std::string& wanted = name.empty() ? registry->default_model : name;
  for (const RegistryEntry& entry : registry->models)
    if (entry.name == wanted) return entry.manifest;
  return base_core::unexpected(SunderError::registry("Model `" + wanted + "` not found in registry"));
}

}  // namespace sunder_core
