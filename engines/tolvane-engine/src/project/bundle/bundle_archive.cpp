/*
 * Opens a bundle's zip archive and checks what its records claim against what its bytes turn out
 * to be. A caller opens the archive, takes the entry table to learn that names, modes and sizes
 * are acceptable, and then reads small entries whole or streams audio assets through a digest.
 * Claimed sizes are compared with limits before memory is reserved or data expanded, and the
 * counted bytes are compared with the claim afterwards. The functions share no state beyond the
 * reader passed in.
 */
#include "bundle_archive.hpp"

#include <algorithm>
#include <new>

#include "base_core/sha256.hpp"
#include "regular_file.hpp"

namespace tolvane_engine::bundle_read {
namespace {

using C = ProjectErrorCode;
constexpr std::size_t kChunk = 65536;

base_core::unexpected<ProjectError> fail(C code, std::vector<std::string> args = {}) {
  return base_core::unexpected(project_error(code, std::move(args)));
}

// Finds the asset's record by entry name and gives its position through index, which is written
// only on success.
base_core::expected<bundle_zip::ZipEntryInfo, ProjectError> open_asset_info(const bundle_zip::ZipReader& zip,
                                                                            const TolvaneBundleAsset& asset,
                                                                            std::uint64_t* index) {
  auto found = zip.locate(asset.entry);
  if (!found) return fail(C::AssetEntryMissing, {asset.entry, found.error()});
  auto info = zip.entry(*found);
  if (!info) return fail(C::AssetEntryMissing, {asset.entry, info.error()});
  *index = *found;
  return *info;
}

// An entry whose bytes do not expand or fail their check is told in the bundle's words (the
// archive library's "CRC error" says nothing to the user); a file that cannot be read keeps the
// system's text.
base_core::unexpected<ProjectError> read_failure(const bundle_zip::ZipEntryStream& stream, const std::string& entry,
                                                 const std::string& text) {
  if (stream.damaged()) return fail(C::EntryDamaged, {entry});
  return base_core::unexpected(foreign_error(text));
}

}  // namespace

base_core::expected<bundle_zip::ZipReader, ProjectError> open_bundle_archive(const std::filesystem::path& path) {
  auto file = bundle_io::open_regular_file(path);
  if (!file) return base_core::unexpected(file.error());
  // release hands the descriptor over to the reader, so the file object no longer owns it.
  auto zip = bundle_zip::ZipReader::open_fd(file->release());
  if (!zip) return fail(C::InvalidBundle, {zip.error()});
  return std::move(zip).value();
}

base_core::expected<EntryTable, ProjectError> read_entry_table(const bundle_zip::ZipReader& zip) {
  std::uint64_t count = zip.entry_count();
  // Refused before the loop, so a huge claimed count costs no work per entry.
  if (count > kBundleEntryCountLimit)
    return fail(C::TooManyEntries, {std::to_string(count), std::to_string(kBundleEntryCountLimit)});
  EntryTable table;
  std::uint64_t total = 0;
  for (std::uint64_t i = 0; i < count; ++i) {
    auto info = zip.entry(i);
    if (!info) return base_core::unexpected(foreign_error(info.error()));
    TRY_VOID(check_bundle_entry_path(info->name));
    // The mask takes the file type bits except the regular file bit 0100000. Mode 0100644 gives 0
    // and passes, a symbolic link 0120777 gives 0020000 and a folder 0040755 gives 0040000, so
    // both are refused. An entry with no Unix mode passes.
    if (info->unix_mode && (*info->unix_mode & 0070000u) != 0)
      return fail(C::EntryNotRegular, {info->name});
    if (info->size > kBundleAssetLimit) return fail(C::EntryTooLarge, {info->name});
    total += info->size;  // at most 8 entries of at most 1 GiB: no overflow
    if (total > kBundleTotalLimit) return fail(C::TotalTooLarge);
    // emplace leaves an existing name alone and reports false, which is how a second entry of the
    // same name is caught.
    if (!table.emplace(info->name, info->size).second) return fail(C::DuplicateEntry, {info->name});
  }
  return table;
}

base_core::expected<std::vector<std::uint8_t>, ProjectError> read_bundle_entry(const bundle_zip::ZipReader& zip,
                                                                 const std::string& name, std::uint64_t limit) {
  auto index = zip.locate(name);
  if (!index) return fail(C::EntryMissing, {name, index.error()});
  auto info = zip.entry(*index);
  if (!info) return fail(C::EntryMissing, {name, info.error()});
  // Checked before the reserve below, which takes this size as given.
  if (info->size > limit) return fail(C::EntryOverReadLimit, {name});
  auto stream = zip.open_entry(*index);
  if (!stream) return fail(C::EntryMissing, {name, stream.error()});
  std::vector<std::uint8_t> bytes;
  try {
    bytes.reserve(static_cast<std::size_t>(info->size));
  } catch (const std::bad_alloc&) {
    return base_core::unexpected(foreign_error("out of memory reading " + name));
  }
  // One byte past the limit may be read, so an entry that expands further than it claims is
  // noticed rather than cut off unseen: with limit 10 the loop can reach 11 bytes, which never
  // equals a size of 10 or less. The largest limit is kept as it is, since adding 1 would wrap to
  // 0 and read nothing.
  const std::uint64_t cap = limit == UINT64_MAX ? limit : limit + 1;
  std::size_t used = 0;
  while (used < cap) {
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, cap - used));
    if (bytes.size() < used + want) bytes.resize(used + want);
    auto n = (*stream)->read(std::span<std::uint8_t>(bytes.data() + used, want));
    if (!n) return read_failure(**stream, name, n.error());
    if (*n == 0) break;
    used += *n;
  }
  bytes.resize(used);
  if (bytes.size() != info->size) return fail(C::EntryInvalidExpandedSize, {name});
  return bytes;
}

base_core::expected<void, ProjectError> check_audio_asset_stored(const bundle_zip::ZipReader& zip,
                                                                 const TolvaneBundleAsset& asset) {
  std::uint64_t index = 0;
  auto info = TRY(open_asset_info(zip, asset, &index));
  if (info.method != bundle_zip::kMethodStored || info.compressed_size != info.size)
    return fail(C::AudioAssetCompressed, {asset.entry});
  // A stored entry's bytes lie in the archive file: a record that claims more than the whole
  // file is a lie, refused before anything is read or reserved for it.
  if (info.compressed_size > zip.file_size()) return fail(C::AssetShorterThanRecord, {asset.entry});
  return {};
}

base_core::expected<void, ProjectError> verify_bundle_asset(const bundle_zip::ZipReader& zip,
                                                            const TolvaneBundleAsset& asset) {
  std::uint64_t index = 0;
  auto info = TRY(open_asset_info(zip, asset, &index));
  if (info.size != asset.size_bytes) return fail(C::AssetInvalidExpandedSize, {asset.entry});
  auto stream = zip.open_entry(index);
  if (!stream) return fail(C::AssetEntryMissing, {asset.entry, stream.error()});
  std::vector<std::uint8_t> chunk(kChunk);
  base_core::Sha256 sha;
  std::uint64_t count = 0;
  for (;;) {
    auto n = (*stream)->read(std::span<std::uint8_t>(chunk.data(), chunk.size()));
    if (!n) return read_failure(**stream, asset.entry, n.error());
    if (*n == 0) break;
    count += *n;
    // Stops at the first read that passes the claimed size, so an entry that expands without end
    // is not followed further; the check after the loop catches one that ends early.
    if (count > info.size) return fail(C::AssetExpandedBeyond, {asset.entry});
    sha.update(std::span<const std::uint8_t>(chunk.data(), *n));
  }
  if (count != info.size) return fail(C::AssetInvalidExpandedSize, {asset.entry});
  if (!digests_equal(sha.finish_hex(), asset.sha256)) return fail(C::AssetDigestFailed, {asset.entry});
  return {};
}

}  // namespace tolvane_engine::bundle_read
