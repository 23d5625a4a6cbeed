#include "tolvane_engine/project/bundle_asset_reader.hpp"

#include <algorithm>
#include <vector>

#include "base_core/sha256.hpp"
#include "bundle_archive.hpp"
#include "zip_reader.hpp"

namespace tolvane_engine {

using C = ProjectErrorCode;

struct BundleAssetReader::State {
  bundle_zip::ZipReader zip;
  std::unique_ptr<bundle_zip::StoredEntryReader> entry;
  std::uint64_t index = 0;
  TolvaneBundleAsset asset;
  // The digest runs over the front of the entry as the decoder reads it; a read past the front
  // leaves a gap, and the check then reads the whole entry again.
  base_core::Sha256 sha;
  std::uint64_t hashed = 0;
  bool gap = false;
};

BundleAssetReader::BundleAssetReader(std::unique_ptr<State> state) : state_(std::move(state)) {}
BundleAssetReader::BundleAssetReader(BundleAssetReader&&) noexcept = default;
BundleAssetReader& BundleAssetReader::operator=(BundleAssetReader&&) noexcept = default;
BundleAssetReader::~BundleAssetReader() = default;

base_core::expected<BundleAssetReader, ProjectError> BundleAssetReader::open(const std::filesystem::path& bundle,
                                                                             const TolvaneBundleAsset& asset) {
  auto zip = TRY(bundle_read::open_bundle_archive(bundle));
  TRY_VOID(bundle_read::check_audio_asset_stored(zip, asset));
  auto index = zip.locate(asset.entry);
  if (!index) return base_core::unexpected(project_error(C::AssetEntryMissing, {asset.entry, index.error()}));
  auto entry = zip.open_stored(*index);
  if (!entry) return base_core::unexpected(project_error(C::AssetEntryMissing, {asset.entry, entry.error()}));
  if ((*entry)->size() != asset.size_bytes)
    return base_core::unexpected(project_error(C::AssetInvalidExpandedSize, {asset.entry}));
  auto state = std::make_unique<State>(State{std::move(zip), std::move(*entry), *index, asset, {}, 0, false});
  return BundleAssetReader(std::move(state));
}

std::uint64_t BundleAssetReader::length() const { return state_->entry->size(); }

base_core::expected<std::size_t, std::string> BundleAssetReader::read_at(std::uint64_t offset, std::uint8_t* out,
                                                                         std::size_t len) {
  State& s = *state_;
  auto n = s.entry->read_at(offset, std::span<std::uint8_t>(out, len));
  if (!n) return n;
  const std::uint64_t end = offset + *n;
  if (offset > s.hashed) {
    s.gap = true;
  } else if (end > s.hashed) {
    s.sha.update(std::span<const std::uint8_t>(out + (s.hashed - offset), static_cast<std::size_t>(end - s.hashed)));
    s.hashed = end;
  }
  return n;
}

base_core::expected<void, ProjectError> BundleAssetReader::verify() {
  State& s = *state_;
  if (s.gap || s.hashed != s.asset.size_bytes) {
    // Hashed afresh in one pass over the entry, as the open's check did; bytes that no longer
    // read back as they were written (the archive's own checksum) are no less changed.
    auto checked = bundle_read::verify_bundle_asset(s.zip, s.asset);
    if (!checked && (checked.error().code == C::Foreign || checked.error().code == C::EntryDamaged))
      return base_core::unexpected(project_error(C::AssetDigestFailed, {s.asset.entry}));
    return checked;
  }
  if (!digests_equal(s.sha.finish_hex(), s.asset.sha256))
    return base_core::unexpected(project_error(C::AssetDigestFailed, {s.asset.entry}));
  return {};
}

}  // namespace tolvane_engine
