#pragma once
// Read side of the bundle's ZIP layer: an archive over an open file, its central directory
// and streams of expanded entry bytes. libzip does the container; zstd entries (method 93),
// which this libzip cannot expand, are read raw and expanded and CRC-checked here.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "base_core/expected.hpp"

struct zip;
struct zip_file;

namespace tolvane_engine::bundle_zip {

inline constexpr std::uint16_t kMethodStored = 0;
inline constexpr std::uint16_t kMethodDeflated = 8;
inline constexpr std::uint16_t kMethodBzip2 = 12;
inline constexpr std::uint16_t kMethodZstd = 93;

struct ZipEntryInfo {
  std::string name;
  std::uint64_t size = 0;             // uncompressed
  std::uint64_t compressed_size = 0;
  std::uint16_t method = 0;
  std::uint32_t crc = 0;
  std::optional<std::uint32_t> unix_mode;  // when the entry records one
};

// Expanded bytes of one entry, read front to back.
class ZipEntryStream {
public:
  virtual ~ZipEntryStream() = default;
  // Up to out.size() bytes; 0 at the end. The error is the reader's text.
  virtual base_core::expected<std::size_t, std::string> read(std::span<std::uint8_t> out) = 0;
  // The last read failed on the entry's own bytes (they do not expand, or fail their CRC or
  // size), not on reading the file: the archive is damaged.
  bool damaged() const { return damaged_; }

protected:
  bool damaged_ = false;
};

// The bytes of a stored entry at any offset: libzip seeks within stored data.
class StoredEntryReader {
public:
  explicit StoredEntryReader(zip_file* file, std::uint64_t size) : file_(file), size_(size) {}
  StoredEntryReader(const StoredEntryReader&) = delete;
  StoredEntryReader& operator=(const StoredEntryReader&) = delete;
  ~StoredEntryReader();
  std::uint64_t size() const { return size_; }
  // Up to out.size() bytes at `offset`; 0 at the end. The error is the reader's text.
  base_core::expected<std::size_t, std::string> read_at(std::uint64_t offset, std::span<std::uint8_t> out);

private:
  zip_file* file_;
  std::uint64_t size_;
  std::uint64_t position_ = 0;
};

class ZipReader {
public:
  // Takes ownership of fd on success and on failure. The error is libzip's text.
  static base_core::expected<ZipReader, std::string> open_fd(int fd);
  ZipReader(ZipReader&&) noexcept;
  ZipReader& operator=(ZipReader&&) noexcept;
  ~ZipReader();

  std::uint64_t entry_count() const;
  // The archive file's size when it was opened: no stored entry can hold more.
  std::uint64_t file_size() const { return file_size_; }
  base_core::expected<ZipEntryInfo, std::string> entry(std::uint64_t index) const;
  // Index of the first entry with exactly this name.
  base_core::expected<std::uint64_t, std::string> locate(const std::string& name) const;
  base_core::expected<std::unique_ptr<ZipEntryStream>, std::string> open_entry(std::uint64_t index) const;
  // A stored entry only.
  base_core::expected<std::unique_ptr<StoredEntryReader>, std::string> open_stored(std::uint64_t index) const;

private:
  ZipReader(zip* archive, std::uint64_t file_size) : archive_(archive), file_size_(file_size) {}
  zip* archive_ = nullptr;
  std::uint64_t file_size_ = 0;
};

// Unix mode as an entry records it: upper 16 bits on Unix, derived from the DOS attributes
// on DOS; none for other systems or zero attributes.
std::optional<std::uint32_t> recorded_unix_mode(std::uint8_t opsys, std::uint32_t attributes);

}  // namespace tolvane_engine::bundle_zip
