#pragma once
// The reader's view of a bundle archive: opening, the checked entry table, bounded entry
// reads and the streamed checks of audio assets.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base_core/expected.hpp"
#include "tolvane_engine/project/bundle_format.hpp"
#include "zip_reader.hpp"

namespace tolvane_engine::bundle_read {

using EntryTable = std::map<std::string, std::uint64_t>;

base_core::expected<bundle_zip::ZipReader, ProjectError> open_bundle_archive(const std::filesystem::path& path);
// Count, names, regular-file modes, sizes and the total, from the central directory only.
base_core::expected<EntryTable, ProjectError> read_entry_table(const bundle_zip::ZipReader& zip);
base_core::expected<std::vector<std::uint8_t>, ProjectError> read_bundle_entry(const bundle_zip::ZipReader& zip,
                                                                          const std::string& name, std::uint64_t limit);
// Stored without compression, and no larger than the archive file itself.
base_core::expected<void, ProjectError> check_audio_asset_stored(const bundle_zip::ZipReader& zip,
                                                                 const TolvaneBundleAsset& asset);
// Streams the asset once in 64 KiB reads, checking its expanded size and digest.
base_core::expected<void, ProjectError> verify_bundle_asset(const bundle_zip::ZipReader& zip,
                                                            const TolvaneBundleAsset& asset);

}  // namespace tolvane_engine::bundle_read
