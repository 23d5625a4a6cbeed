#pragma once
// Write side of the bundle's ZIP layer: libzip writes the archive straight into a file we
// opened (no libzip temporary of its own), every entry a Unix regular file with mode 0600 and
// the current UTC time. libzip pulls entry data only when the archive is finished, so a
// streamed entry's own checks report through `finish`.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "base_core/expected.hpp"

struct zip;

namespace tolvane_engine::bundle_zip {

// Feeds one streamed entry: fills `out`, returns the count (0 at the end) or a failure text.
// It is called while the archive is finished; after its last call `at_end` runs once and may
// still fail the entry.
struct EntrySource {
  std::uint64_t size_hint = 0;  // the size the entry should have
  std::function<base_core::expected<std::size_t, std::string>(std::span<std::uint8_t> out)> read;
  std::function<base_core::expected<void, std::string>()> at_end;
};

class ZipWriter {
public:
  // Writes into fd (not owned; the caller closes it after `finish`).
  static base_core::expected<ZipWriter, std::string> over_fd(int fd);
  ZipWriter(ZipWriter&&) noexcept;
  ZipWriter& operator=(ZipWriter&&) = delete;
  ~ZipWriter();

  // A deflated entry (the library's default level) of bytes the writer copies.
  base_core::expected<void, std::string> add_deflated(const std::string& name, std::string bytes);
  // A stored entry whose bytes come from `source` when the archive is finished.
  base_core::expected<void, std::string> add_stored(const std::string& name, EntrySource source);
  // Writes the archive; the first failure of an entry source wins over libzip's own text.
  base_core::expected<void, std::string> finish();

private:
  struct State;
  explicit ZipWriter(std::unique_ptr<State> state);
  base_core::expected<void, std::string> mark_entry(std::int64_t index, bool stored);
  std::unique_ptr<State> state_;
};

// DOS date and time of a Unix time in UTC; 1980-01-01 00:00:00 outside the DOS range.
struct DosTime {
  std::uint16_t time = 0;
  std::uint16_t date = 0;
};
DosTime dos_time_utc(std::int64_t unix_seconds);

}  // namespace tolvane_engine::bundle_zip
