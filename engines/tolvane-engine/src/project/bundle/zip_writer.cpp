/*
 * Builds a ZIP archive with libzip on top of a file descriptor that the caller has opened.
 * `over_fd` opens the archive, the add functions only register entries, and `finish` does the
 * work: zip_close pulls entry data through `entry_callback` and pushes archive bytes out through
 * `fd_target_callback`. `State` owns what libzip points to, and it sits on the heap so that those
 * addresses survive a move of the writer. A failure in a streamed entry leaves its text in
 * `first_failure`, which `finish` reports in place of libzip's message.
 */
#include "zip_writer.hpp"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cstring>
#include <ctime>
#include <list>
#include <optional>

namespace tolvane_engine::bundle_zip {
namespace {

// Octal 0100000 marks a regular file and 0600 lets the owner read and write. `mark_entry` shifts
// the value into the upper 16 bits of the external attributes, where ZIP keeps a Unix mode: 0x8180
// becomes 0x81800000.
constexpr zip_uint32_t kRegularFileMode = 0100600;

// The archive's own file: an fd opened by the caller, written through pwrite.
struct FdTarget {
  int fd = -1;
  // `offset` is where the next write lands and `size` is the furthest end reached; they differ
  // once libzip has seeked back.
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  zip_error_t error;
};

// A return of -1 tells libzip that the command failed; it then fetches the reason with
// ZIP_SOURCE_ERROR, so each failing branch leaves one in `error`.
zip_int64_t fd_target_callback(void* userdata, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
  auto* t = static_cast<FdTarget*>(userdata);
  switch (cmd) {
    case ZIP_SOURCE_SUPPORTS:
      return ZIP_SOURCE_SUPPORTS_WRITABLE;
    case ZIP_SOURCE_STAT:
      // A fresh archive: report "no such file" so libzip starts an empty one.
      zip_error_set(&t->error, ZIP_ER_READ, ENOENT);
      return -1;
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&t->error, data, len);
    case ZIP_SOURCE_OPEN:
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:
    // Bytes go straight to the descriptor, so a commit has nothing left to do and a rollback
    // restores nothing: after a failed `finish` the file may hold part of an archive.
    case ZIP_SOURCE_COMMIT_WRITE:
    case ZIP_SOURCE_ROLLBACK_WRITE:
    case ZIP_SOURCE_REMOVE:
      return 0;
    case ZIP_SOURCE_READ:
      return 0;
    case ZIP_SOURCE_SEEK:
    case ZIP_SOURCE_TELL:
      return 0;
    case ZIP_SOURCE_BEGIN_WRITE:
      // Old content of the descriptor is cut off only here, when writing begins, and not when the
      // archive is opened.
      if (::ftruncate(t->fd, 0) != 0) {
        zip_error_set(&t->error, ZIP_ER_WRITE, errno);
        return -1;
      }
      t->offset = t->size = 0;
      return 0;
    case ZIP_SOURCE_WRITE: {
      const auto* bytes = static_cast<const std::uint8_t*>(data);
      zip_uint64_t done = 0;
      while (done < len) {
        // pwrite may take fewer bytes than asked. With `len` 10 at offset 100, a first call that
        // writes 6 is followed by one for 4 bytes at 106. An interrupted call is repeated.
        ssize_t n = ::pwrite(t->fd, bytes + done, len - done, static_cast<off_t>(t->offset + done));
        if (n < 0) {
          if (errno == EINTR) continue;
          zip_error_set(&t->error, ZIP_ER_WRITE, errno);
          return -1;
        }
        done += static_cast<zip_uint64_t>(n);
      }
      t->offset += len;
      // Rewriting earlier bytes must not shrink the size: at size 500, a seek to 0 and a write of
      // 30 give offset 30 and leave size 500.
      if (t->offset > t->size) t->size = t->offset;
      return static_cast<zip_int64_t>(len);
    }
    case ZIP_SOURCE_SEEK_WRITE: {
      // The helper works out the new position from the seek origin, the current offset and the
      // size, and fills `error` when the request is invalid.
      zip_int64_t off = zip_source_seek_compute_offset(t->offset, t->size, data, len, &t->error);
      if (off < 0) return -1;
      t->offset = static_cast<std::uint64_t>(off);
      return 0;
    }
    case ZIP_SOURCE_TELL_WRITE:
      return static_cast<zip_int64_t>(t->offset);
    default:
      zip_error_set(&t->error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

// One streamed entry. Its failure text is kept so that `finish` can report it instead of
// libzip's generic read error.
struct StreamedEntry {
  EntrySource source;
  std::optional<std::string>* first_failure = nullptr;
  // Once set, further reads return 0 without calling the source, which keeps `at_end` to a single
  // run.
  bool ended = false;
  zip_error_t error;
};

zip_int64_t entry_callback(void* userdata, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
  auto* e = static_cast<StreamedEntry*>(userdata);
  auto fail = [&](std::string text) -> zip_int64_t {
    // Only the first failure is kept, across all entries of the archive, because `first_failure`
    // points into the shared `State`. libzip itself gets just a plain read error.
    if (!*e->first_failure) *e->first_failure = std::move(text);
    zip_error_set(&e->error, ZIP_ER_READ, EIO);
    return -1;
  };
  switch (cmd) {
    case ZIP_SOURCE_SUPPORTS:
      return ZIP_SOURCE_SUPPORTS_READABLE;
    case ZIP_SOURCE_OPEN:
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:
      return 0;
    case ZIP_SOURCE_STAT: {
      auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &e->error);
      if (st == nullptr) return -1;
      zip_stat_init(st);
      // Only the size is declared as known; the checksum is left for libzip to compute from the
      // bytes it reads.
      st->valid = ZIP_STAT_SIZE;
      st->size = e->source.size_hint;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&e->error, data, len);
    case ZIP_SOURCE_READ: {
      if (e->ended) return 0;
      // The source writes directly into libzip's buffer, so the count it returns must not exceed
      // `len`.
      auto got = e->source.read(std::span<std::uint8_t>(static_cast<std::uint8_t*>(data), len));
      if (!got) return fail(std::move(got).error());
      if (*got == 0) {
        e->ended = true;
        // `at_end` is optional. If it fails, the end of data turns into a read error, which makes
        // zip_close fail although all bytes were delivered.
        if (e->source.at_end) {
          auto ok = e->source.at_end();
          if (!ok) return fail(std::move(ok).error());
        }
      }
      return static_cast<zip_int64_t>(*got);
    }
    default:
      zip_error_set(&e->error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

}  // namespace

struct ZipWriter::State {
  FdTarget target;
  zip_t* archive = nullptr;
  // A list, because a short string may keep its bytes inside the object: a vector that grew would
  // move them away from the pointer libzip holds.
  std::list<std::string> buffers;        // data of deflated entries, alive until finish
  std::list<StreamedEntry> streamed;     // stable addresses for libzip's callbacks
  std::optional<std::string> first_failure;
  // Taken once, so all entries of an archive carry the same time.
  DosTime now = dos_time_utc(static_cast<std::int64_t>(std::time(nullptr)));
  ~State() {
    // The archive goes first, since discarding it frees the sources, whose callbacks still use
    // `streamed` and `target`. Nothing is written by a discard.
    if (archive) zip_discard(archive);
    for (auto& e : streamed) zip_error_fini(&e.error);
    zip_error_fini(&target.error);
  }
};

ZipWriter::ZipWriter(std::unique_ptr<State> state) : state_(std::move(state)) {}
// Defined here and not in the header because unique_ptr needs the complete `State` to destroy it.
ZipWriter::ZipWriter(ZipWriter&&) noexcept = default;
ZipWriter::~ZipWriter() = default;

DosTime dos_time_utc(std::int64_t unix_seconds) {
  std::time_t t = static_cast<std::time_t>(unix_seconds);
  std::tm tm{};
  // tm_year counts from 1900, so 80 is 1980 and 207 is 2107, the last year that fits the seven-bit
  // field. The fallback date is month 1, day 1, year offset 0.
  if (gmtime_r(&t, &tm) == nullptr || tm.tm_year < 80 || tm.tm_year > 207) return DosTime{0, (1 << 5) | 1};
  DosTime d;
  // Seconds are held in steps of two: 13:45:31 packs to 26624 + 1440 + 15 = 28079 and reads back
  // as 13:45:30. The date 2024-03-05 packs to 22528 + 96 + 5 = 22629.
  d.time = static_cast<std::uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
  d.date = static_cast<std::uint16_t>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
  return d;
}

base_core::expected<ZipWriter, std::string> ZipWriter::over_fd(int fd) {
  auto state = std::make_unique<State>();
  state->target.fd = fd;
  zip_error_init(&state->target.error);
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* src = zip_source_function_create(&fd_target_callback, &state->target, &error);
  if (src == nullptr) {
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return base_core::unexpected(text);
  }
  // On success the archive owns `src`; on failure it stays ours and has to be freed, while `state`
  // is still alive for the callback.
  state->archive = zip_open_from_source(src, ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (state->archive == nullptr) {
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    zip_source_free(src);
    return base_core::unexpected(text);
  }
  zip_error_fini(&error);
  return ZipWriter(std::move(state));
}

base_core::expected<void, std::string> ZipWriter::mark_entry(std::int64_t index, bool stored) {
  zip_t* za = state_->archive;
  auto i = static_cast<zip_uint64_t>(index);
  // Level 0 selects the method's default level. The index must come from a successful
  // zip_file_add.
  if (zip_set_file_compression(za, i, stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0) != 0 ||
      zip_file_set_external_attributes(za, i, 0, ZIP_OPSYS_UNIX, kRegularFileMode << 16) != 0 ||
      zip_file_set_dostime(za, i, state_->now.time, state_->now.date, 0) != 0)
    return base_core::unexpected(std::string(zip_strerror(za)));
  return {};
}

base_core::expected<void, std::string> ZipWriter::add_deflated(const std::string& name, std::string bytes) {
  zip_t* za = state_->archive;
  const std::string& held = state_->buffers.emplace_back(std::move(bytes));
  // The final 0 means libzip neither copies nor frees the bytes, so `held` has to outlive
  // zip_close.
  zip_source_t* src = zip_source_buffer(za, held.data(), held.size(), 0);
  if (src == nullptr) return base_core::unexpected(std::string(zip_strerror(za)));
  // Without an overwrite flag a name already in the archive is refused. The source passes to the
  // archive only on success, hence the free below.
  zip_int64_t index = zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    zip_source_free(src);
    return base_core::unexpected(std::string(zip_strerror(za)));
  }
  return mark_entry(index, false);
}

base_core::expected<void, std::string> ZipWriter::add_stored(const std::string& name, EntrySource source) {
  zip_t* za = state_->archive;
  // The entry goes into the list before libzip sees it, so that the callback's pointer is to its
  // final place.
  StreamedEntry& e = state_->streamed.emplace_back();
  e.source = std::move(source);
  e.first_failure = &state_->first_failure;
  zip_error_init(&e.error);
  zip_source_t* src = zip_source_function(za, &entry_callback, &e);
  if (src == nullptr) return base_core::unexpected(std::string(zip_strerror(za)));
  zip_int64_t index = zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    zip_source_free(src);
    return base_core::unexpected(std::string(zip_strerror(za)));
  }
  return mark_entry(index, true);
}

base_core::expected<void, std::string> ZipWriter::finish() {
  zip_t* za = state_->archive;
  if (za == nullptr) return base_core::unexpected(std::string("archive already finished"));
  // A successful zip_close frees the archive. A failed one leaves it open, so the pointer stays
  // set and `~State` discards it.
  if (zip_close(za) != 0) {
    std::string text = state_->first_failure ? *state_->first_failure : std::string(zip_strerror(za));
    // The archive's own words for a full disk are "write error: No space left on device".
    const int system = zip_error_code_system(&state_->target.error);
    // An exhausted quota counts as a full disk too. The system code comes from the target, where a
    // failed ftruncate or pwrite stored it.
    if (!state_->first_failure && (system == ENOSPC || system == EDQUOT)) text = "the disk is full";
    return base_core::unexpected(text);
  }
  // Cleared so that the destructor does not discard a freed archive and a second `finish` gets an
  // error.
  state_->archive = nullptr;
  return {};
}

}  // namespace tolvane_engine::bundle_zip
