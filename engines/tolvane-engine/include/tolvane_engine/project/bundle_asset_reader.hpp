#pragma once
// One stored audio asset of a bundle, read where it lies in the archive: at any offset, for a
// decoder, so an asset is never copied into memory before it is decoded. What was read counts
// as the asset only once `verify` agrees.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "base_core/expected.hpp"
#include "tolvane_engine/project/bundle_format.hpp"
#include "tolvane_engine/project/project_error.hpp"

namespace tolvane_engine {

class BundleAssetReader {
 public:
  // Opens the bundle and the asset's entry, which must be stored, of the record's size and no
  // larger than the archive file; the texts are those of the bundle checks.
  static base_core::expected<BundleAssetReader, ProjectError> open(const std::filesystem::path& bundle,
                                                                   const TolvaneBundleAsset& asset);
  BundleAssetReader(BundleAssetReader&&) noexcept;
  BundleAssetReader& operator=(BundleAssetReader&&) noexcept;
  ~BundleAssetReader();

  std::uint64_t length() const;
  // Up to `len` bytes at `offset`; 0 at the end. The error is the archive reader's text.
  base_core::expected<std::size_t, std::string> read_at(std::uint64_t offset, std::uint8_t* out, std::size_t len);
  // The digest of the bytes read (when they were read front to back without a gap; else of the
  // whole entry read again) against the record: "Project asset '{}' failed SHA-256 verification."
  // or "Project asset '{}' has an invalid expanded size." when they differ.
  base_core::expected<void, ProjectError> verify();

 private:
  struct State;
  explicit BundleAssetReader(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace tolvane_engine
