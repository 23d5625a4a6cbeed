#pragma once
// Opening project files: a ".tolv" bundle checked completely before any of it is trusted, or
// a legacy standalone project.json of schema 1.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base_core/expected.hpp"
#include "tolvane_engine/project/bundle_format.hpp"
#include "tolvane_engine/project/project_document.hpp"

namespace tolvane_engine {

struct OpenedProjectFile {
  TolvaneProjectDocument document;
  std::optional<TolvaneBundleManifest> manifest;  // present exactly for a bundle
};

// Chooses bundle or standalone JSON by the first two bytes ("PK"); regular files only.
base_core::expected<OpenedProjectFile, ProjectError> open_project_file(const std::filesystem::path& path);
// Every check of a bundle: entry table, manifest, references, document, assets. The assets are
// streamed through their digest and not kept.
base_core::expected<std::pair<TolvaneProjectDocument, TolvaneBundleManifest>, ProjectError> read_project_bundle(
    const std::filesystem::path& path);
// The manifest's own rules: versions, product, digests, asset records, stem keys.
base_core::expected<void, ProjectError> validate_bundle_manifest(const TolvaneBundleManifest& manifest);
base_core::expected<void, ProjectError> check_bundle_asset_record(const TolvaneBundleAsset& asset);
base_core::expected<void, ProjectError> check_bundle_stems_against_mixer(const TolvaneBundleManifest& manifest,
                                                                         const TolvaneProjectDocument& document);

// The ids "drums" and "other" among the mixer's stems; other ids do not count.
std::vector<std::string> portable_mixer_stem_ids(const TolvaneProjectDocument& document);
// Input kinds that come with source audio ("audio_mix", "drum_stem").
bool input_kind_has_source(InputKind kind);

}  // namespace tolvane_engine
