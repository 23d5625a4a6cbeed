#pragma once
// Writes a planned bundle into a temporary sibling and renames it over the target only when
// every entry has been written and verified.
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "base_core/expected.hpp"
#include "tolvane_engine/project/bundle_format.hpp"
#include "tolvane_engine/project/portable_source.hpp"

namespace tolvane_engine::bundle_write {

struct StemAsset {
  TolvaneBundleAsset asset;
  int temp_wav_fd = -1;  // the written WAV, owned by the caller until the bundle is written
};

struct BundleWritePlan {
  std::string manifest_bytes;
  std::string document_bytes;
  std::optional<TolvaneBundleAsset> source_asset;
  PortableSource source;
  int source_fd = -1;  // when set, the source's bytes: audio that existed only in memory, written out
  std::map<std::string, StemAsset> stems;
  // For a source inside the bundle the project came from: reads and checks that bundle again
  // and compares its source record with the remembered one.
  std::function<base_core::expected<void, ProjectError>()> recheck_source_bundle;
};

base_core::expected<void, ProjectError> write_project_bundle(const std::filesystem::path& target,
                                                             const std::string& display_name,
                                                             const BundleWritePlan& plan);

}  // namespace tolvane_engine::bundle_write
