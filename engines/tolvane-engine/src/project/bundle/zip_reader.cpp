/*
 * Opens a ZIP archive from a file descriptor and gives out entry details and byte streams.
 * open_entry looks up the compression method and picks the stream: zstd entries are fetched
 * compressed and expanded here, the rest go through libzip. open_stored gives random access to
 * uncompressed entries instead. Streams and stored readers own their libzip file handle but read
 * through the archive, so the ZipReader must stay open while they are in use.
 */
#include "zip_reader.hpp"

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <vector>

namespace tolvane_engine::bundle_zip {
namespace {

std::string zip_code_text(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  // The text can belong to the error object, so it is copied before zip_error_fini frees it.
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

// Stored, deflated and bzip2 entries: libzip expands them and checks their CRC at the end.
class LibzipStream final : public ZipEntryStream {
public:
  explicit LibzipStream(zip_file_t* file) : file_(file) {}
  ~LibzipStream() override { zip_fclose(file_); }
  base_core::expected<std::size_t, std::string> read(std::span<std::uint8_t> out) override {
    zip_int64_t n = zip_fread(file_, out.data(), out.size());
    if (n < 0) {
      const int code = zip_error_code_zip(zip_file_get_error(file_));
      // Failing to read, seek or allocate says nothing about the entry's bytes. Every other code,
      // such as a CRC mismatch, marks the archive as damaged.
      damaged_ = code != ZIP_ER_READ && code != ZIP_ER_SEEK && code != ZIP_ER_MEMORY;
      return base_core::unexpected(std::string(zip_file_strerror(file_)));
    }
    return static_cast<std::size_t>(n);
  }

private:
  zip_file_t* file_;
};

// zstd entries: the raw bytes from libzip, expanded here, with the CRC-32 and the size the
// central directory records checked at the end, as libzip does for its own methods.
class ZstdStream final : public ZipEntryStream {
public:
  ZstdStream(zip_file_t* raw, std::uint64_t size, std::uint32_t crc)
      : raw_(raw), dctx_(ZSTD_createDStream()), expected_size_(size), expected_crc_(crc),
        in_buf_(ZSTD_DStreamInSize()) {
    ZSTD_initDStream(dctx_);
  }
  ~ZstdStream() override {
    ZSTD_freeDStream(dctx_);
    zip_fclose(raw_);
  }
  base_core::expected<std::size_t, std::string> read(std::span<std::uint8_t> out) override {
    // An empty buffer also yields 0, so callers must pass room for at least one byte to tell the
    // end by it.
    if (out.empty() || finished_) return std::size_t{0};
    if (dctx_ == nullptr) return base_core::unexpected(std::string("zstd: out of memory"));
    ZSTD_outBuffer ob{out.data(), out.size(), 0};
    // zstd can consume input, such as a frame header, without giving output. Returning 0 then
    // would look like the end, so the loop goes on until there are bytes, an error or the real
    // end.
    while (ob.pos == 0) {
      // in_ starts empty, so the first pass fills it. Later passes refill only once all buffered
      // input is used, as overwriting it sooner would lose bytes.
      if (in_.pos == in_.size && !raw_eof_) {
        zip_int64_t n = zip_fread(raw_, in_buf_.data(), in_buf_.size());
        // damaged_ is still false here, since each earlier successful step cleared it: a failed
        // file read is not blamed on the entry.
        if (n < 0) return base_core::unexpected(std::string(zip_file_strerror(raw_)));
        if (n == 0) raw_eof_ = true;
        in_ = ZSTD_inBuffer{in_buf_.data(), static_cast<std::size_t>(n), 0};
      }
      if (in_.pos == in_.size && raw_eof_) {
        damaged_ = true;
        if (!frame_done_) return base_core::unexpected(std::string("zstd: truncated entry data"));
        return finish();
      }
      std::size_t rc = ZSTD_decompressStream(dctx_, &ob, &in_);
      damaged_ = ZSTD_isError(rc);
      if (damaged_) return base_core::unexpected("zstd: " + std::string(ZSTD_getErrorName(rc)));
      // Zero means a frame is fully decoded and flushed. If another frame follows, this turns
      // false again, so input ending inside it is reported as truncated.
      frame_done_ = rc == 0;
    }
    total_ += ob.pos;
    // Checking after each chunk stops an entry that expands beyond its recorded size without
    // reading it all. With 1000 recorded and 900 delivered, a chunk of 200 makes 1100 and fails.
    damaged_ = total_ > expected_size_;
    if (damaged_) return base_core::unexpected(zip_code_text(ZIP_ER_INCONS));
    crc_ = crc32_z(crc_, out.data(), ob.pos);
    return ob.pos;
  }

private:
  base_core::expected<std::size_t, std::string> finish() {
    finished_ = true;
    // A short entry fails on size; one of the right length with changed bytes fails on CRC.
    // Success clears the flag that read set before calling.
    damaged_ = total_ != expected_size_ || crc_ != expected_crc_;
    if (total_ != expected_size_) return base_core::unexpected(zip_code_text(ZIP_ER_INCONS));
    if (crc_ != expected_crc_) return base_core::unexpected(zip_code_text(ZIP_ER_CRC));
    return std::size_t{0};
  }

  zip_file_t* raw_;
  ZSTD_DStream* dctx_;
  std::uint64_t expected_size_;
  std::uint32_t expected_crc_;
  std::vector<std::uint8_t> in_buf_;
  ZSTD_inBuffer in_{nullptr, 0, 0};
  bool raw_eof_ = false;
  bool frame_done_ = false;
  bool finished_ = false;
  std::uint64_t total_ = 0;
  // A null buffer asks zlib for the starting CRC value, which read then extends chunk by chunk.
  uLong crc_ = crc32_z(0L, Z_NULL, 0);
};

}  // namespace

std::optional<std::uint32_t> recorded_unix_mode(std::uint8_t opsys, std::uint32_t attributes) {
  if (attributes == 0) return std::nullopt;
  // On Unix, 0x81A40000 gives 0100644, a regular file with rw-r--r--.
  if (opsys == ZIP_OPSYS_UNIX) return attributes >> 16;
  if (opsys == ZIP_OPSYS_DOS) {
    std::uint32_t mode = (attributes & 0x10u) ? 0040775u : 0100664u;
    // The read-only bit removes all write permission: 0100664 becomes 0100444, and a folder's
    // 0040775 becomes 0040555.
    if (attributes & 0x01u) mode &= ~0222u;
    return mode;
  }
  return std::nullopt;
}

base_core::expected<ZipReader, std::string> ZipReader::open_fd(int fd) {
  struct stat st {};
  // The size is taken first because a successful zip_fdopen takes fd over. If fstat fails the size
  // is 0.
  const std::uint64_t size = ::fstat(fd, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  int code = 0;
  zip_t* archive = zip_fdopen(fd, ZIP_RDONLY, &code);
  if (archive == nullptr) {
    ::close(fd);
    return base_core::unexpected(zip_code_text(code));
  }
  return ZipReader(archive, size);
}

ZipReader::ZipReader(ZipReader&& other) noexcept : archive_(other.archive_), file_size_(other.file_size_) {
  // Null marks the moved-from reader as owning nothing, which keeps its destructor from discarding
  // the archive a second time. It may then only be destroyed or assigned to. Open streams survive
  // the move, as the archive itself stays put.
  other.archive_ = nullptr;
}
ZipReader& ZipReader::operator=(ZipReader&& other) noexcept {
  // Without this test, self-assignment would discard the archive it goes on to keep.
  if (this != &other) {
    if (archive_) zip_discard(archive_);
    archive_ = other.archive_;
    file_size_ = other.file_size_;
    other.archive_ = nullptr;
  }
  return *this;
}
ZipReader::~ZipReader() {
  if (archive_) zip_discard(archive_);
}

std::uint64_t ZipReader::entry_count() const {
  zip_int64_t n = zip_get_num_entries(archive_, 0);
  return n < 0 ? 0 : static_cast<std::uint64_t>(n);
}

base_core::expected<ZipEntryInfo, std::string> ZipReader::entry(std::uint64_t index) const {
  zip_stat_t st;
  zip_stat_init(&st);
  // Raw names are the archive's own bytes with no character set conversion. locate searches with
  // the same flag, so a name returned here can be passed back to it.
  if (zip_stat_index(archive_, index, ZIP_FL_ENC_RAW, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
    return base_core::unexpected(std::string(zip_strerror(archive_)));
  ZipEntryInfo info;
  info.name = st.name;
  info.size = st.size;
  info.compressed_size = st.comp_size;
  info.method = st.comp_method;
  info.crc = st.crc;
  zip_uint8_t opsys = 0;
  zip_uint32_t attributes = 0;
  // Unreadable attributes leave the mode empty and do not fail the entry.
  if (zip_file_get_external_attributes(archive_, index, 0, &opsys, &attributes) == 0)
    info.unix_mode = recorded_unix_mode(opsys, attributes);
  return info;
}

base_core::expected<std::uint64_t, std::string> ZipReader::locate(const std::string& name) const {
  zip_int64_t index = zip_name_locate(archive_, name.c_str(), ZIP_FL_ENC_RAW);
  if (index < 0) return base_core::unexpected(std::string(zip_strerror(archive_)));
  return static_cast<std::uint64_t>(index);
}

base_core::expected<std::unique_ptr<ZipEntryStream>, std::string> ZipReader::open_entry(
    std::uint64_t index) const {
  auto info = entry(index);
  if (!info) return base_core::unexpected(info.error());
  if (info->method == kMethodZstd) {
    // This flag makes libzip deliver the compressed bytes unexpanded and so without its own check,
    // which is why the recorded size and CRC go to the stream.
    zip_file_t* raw = zip_fopen_index(archive_, index, ZIP_FL_COMPRESSED);
    if (raw == nullptr) return base_core::unexpected(std::string(zip_strerror(archive_)));
    return std::unique_ptr<ZipEntryStream>(new ZstdStream(raw, info->size, info->crc));
  }
  zip_file_t* file = zip_fopen_index(archive_, index, 0);
  if (file == nullptr) return base_core::unexpected(std::string(zip_strerror(archive_)));
  return std::unique_ptr<ZipEntryStream>(new LibzipStream(file));
}

StoredEntryReader::~StoredEntryReader() { zip_fclose(file_); }

base_core::expected<std::size_t, std::string> StoredEntryReader::read_at(std::uint64_t offset,
                                                                        std::span<std::uint8_t> out) {
  // Ruling out offsets at or past the end also keeps size_ - offset below from wrapping around.
  if (offset >= size_ || out.empty()) return std::size_t{0};
  // position_ mirrors libzip's own position, so reads that follow on from each other need no seek.
  // It changes only after a seek or read has succeeded.
  if (offset != position_) {
    if (zip_fseek(file_, static_cast<zip_int64_t>(offset), SEEK_SET) != 0)
      return base_core::unexpected(std::string(zip_file_strerror(file_)));
    position_ = offset;
  }
  // With size 1000, offset 900 and room for 256 bytes, 100 are asked for.
  const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), size_ - offset));
  const zip_int64_t n = zip_fread(file_, out.data(), want);
  if (n < 0) return base_core::unexpected(std::string(zip_file_strerror(file_)));
  // A short read advances by what was delivered, so the next call can carry on from there.
  position_ += static_cast<std::uint64_t>(n);
  return static_cast<std::size_t>(n);
}

base_core::expected<std::unique_ptr<StoredEntryReader>, std::string> ZipReader::open_stored(std::uint64_t index) const {
  auto info = entry(index);
  if (!info) return base_core::unexpected(info.error());
  // Offsets into compressed data would not match offsets into the content, so other methods are
  // refused before anything is opened.
  if (info->method != kMethodStored) return base_core::unexpected(zip_code_text(ZIP_ER_COMPNOTSUPP));
  zip_file_t* file = zip_fopen_index(archive_, index, 0);
  if (file == nullptr) return base_core::unexpected(std::string(zip_strerror(archive_)));
  return std::make_unique<StoredEntryReader>(file, info->size);
}

}  // namespace tolvane_engine::bundle_zip
