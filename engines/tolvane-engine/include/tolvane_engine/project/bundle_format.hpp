#pragma once
// What a ".tolv" bundle holds: the manifest and its asset records, the names, media types,
// digests and limits that the writer and the reader agree on.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base_core/expected.hpp"
#include "tolvane_engine/project/project_error.hpp"

namespace tolvane_engine {

inline constexpr std::uint64_t kBundleEntryCountLimit = 8;
inline constexpr std::uint64_t kBundleAssetLimit = 1073741824;        // 1 GiB
inline constexpr std::uint64_t kBundleTotalLimit = 3221225472;        // 3 GiB
inline constexpr std::uint64_t kBundleDocumentLimit = 16777216;       // 16 MiB
inline constexpr std::size_t kBundleStemCountLimit = 2;
inline constexpr std::string_view kManifestEntry = "manifest.json";
inline constexpr std::string_view kProjectEntry = "project.json";

struct TolvaneBundleAsset {
  std::string entry;
  std::string original_name;
  std::string media_type;
  std::uint64_t size_bytes = 0;
  std::string sha256;
  bool operator==(const TolvaneBundleAsset&) const = default;
};

struct TolvaneBundleManifest {
  std::uint32_t bundle_version = 1;
  std::string product = "tolvane";
  std::uint32_t project_schema_version = 2;
  std::string project_entry = "project.json";
  std::uint64_t project_size_bytes = 0;
  std::string project_sha256;
  std::optional<TolvaneBundleAsset> source;
  std::map<std::string, TolvaneBundleAsset> stems;  // by stem id, ascending
  bool operator==(const TolvaneBundleManifest&) const = default;
};

// "A project asset has an unsafe original file name." unless the name is safe.
base_core::expected<void, ProjectError> check_asset_name(std::string_view name);
// "A project bundle contains an invalid SHA-256 digest." unless 64 hexadecimal digits.
base_core::expected<void, ProjectError> check_sha256_digest(std::string_view text);
// "Project bundle contains unsafe entry path '{}'." unless a safe relative entry name.
base_core::expected<void, ProjectError> check_bundle_entry_path(std::string_view name);
// Lower-case digest of bytes / of a whole file (the file system's text on failure).
std::string sha256_hex(std::string_view bytes);
base_core::expected<std::string, ProjectError> sha256_file_hex(const std::filesystem::path& path);
// Digests compared ignoring ASCII case, lengths equal.
bool digests_equal(std::string_view a, std::string_view b);
// The usable extension of an original name, lower-cased: 1 to 12 ASCII letters or digits.
std::optional<std::string> source_asset_extension(std::string_view original_name);
// "assets/source." + extension, or "assets/source.bin".
std::string source_entry_name(std::string_view original_name);
// Media type of a source by its usable extension ("application/octet-stream" without one).
std::string source_media_type(const std::optional<std::string>& extension);
// "assets/source." followed by 1 to 12 ASCII letters or digits, either case.
bool is_source_entry_name(std::string_view entry);

// The manifest as indented JSON (two spaces, fixed key order, no trailing newline).
std::string write_bundle_manifest(const TolvaneBundleManifest& manifest);
// The manifest from the bytes of manifest.json; the error is the JSON reader's text.
base_core::expected<TolvaneBundleManifest, std::string> parse_bundle_manifest(std::string_view bytes);

}  // namespace tolvane_engine
