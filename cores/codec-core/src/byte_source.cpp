/*
 * Serves encoded bytes from a descriptor, a span or a caller's reader through one shared cursor.
 * Each read cuts its request to what lies between the cursor and the fixed length, then moves the
 * cursor by the bytes delivered. A failed read or seek leaves the cursor alone and puts its text
 * in last_error_, which a later success does not clear.
 */
#include "byte_source.hpp"

#include "base_core/os_error.hpp"

#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace codec_core::detail {

bool ByteSource::seek(std::int64_t offset, int whence) {
  __int128 base = 0;
  switch (whence) {
    case SEEK_SET:
      base = 0;
      break;
    case SEEK_CUR:
      base = position_;
      break;
    case SEEK_END:
      base = length_;
      break;
    default:
      last_error_ = kSeekOutsideText;
      return false;
  }
  // The 128-bit sum cannot overflow for any position and offset. At length 100, SEEK_END with -100
  // gives 0 and succeeds, while +1 gives 101 and fails.
  const __int128 target = base + offset;
  if (target < 0 || target > static_cast<__int128>(length_)) {
    last_error_ = kSeekOutsideText;
    return false;
  }
  position_ = static_cast<std::uint64_t>(target);
  return true;
}

std::int64_t SnapshotFile::read(std::uint8_t* out, std::size_t len) {
  if (position_ >= length_ || len == 0) return 0;
  const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(len, length_ - position_));
  for (;;) {
    // pread takes the offset explicitly, so the descriptor's own file position is neither used nor
    // moved.
    const ssize_t n = ::pread(fd_, out, want, static_cast<off_t>(position_));
    if (n >= 0) {
      position_ += static_cast<std::uint64_t>(n);
      return n;
    }
    if (errno == EINTR) continue;
    const int e = errno;
    last_error_ = base_core::os_error_text(e);
    return -1;
  }
}

std::int64_t ReaderSource::read(std::uint8_t* out, std::size_t len) {
  if (position_ >= length_ || len == 0) return 0;
  const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(len, length_ - position_));
  auto n = reader_.read_at(position_, out, want);
  if (!n) {
    last_error_ = std::move(n).error();
    return -1;
  }
  // A reader that reports more bytes than were asked for cannot push the cursor past the length.
  const std::size_t got = std::min(*n, want);
  position_ += got;
  return static_cast<std::int64_t>(got);
}

std::int64_t MemorySource::read(std::uint8_t* out, std::size_t len) {
  if (position_ >= length_ || len == 0) return 0;
  const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(len, length_ - position_));
  std::memcpy(out, bytes_.data() + position_, n);
  position_ += n;
  return static_cast<std::int64_t>(n);
}

}  // namespace codec_core::detail
