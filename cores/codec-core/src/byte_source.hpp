#pragma once
// Bounded, seekable byte sources the demuxer reads through: a file snapshot or bytes in memory.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "codec_core/decode.hpp"

namespace codec_core::detail {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to `len` bytes at the cursor; 0 at the end. -1 on a system error (see last_error).
  virtual std::int64_t read(std::uint8_t* out, std::size_t len) = 0;
  std::uint64_t length() const { return length_; }
  std::uint64_t position() const { return position_; }
  // whence as lseek's; a target outside 0..=length fails and leaves the cursor where it was.
  bool seek(std::int64_t offset, int whence);
  const std::string& last_error() const { return last_error_; }

 protected:
  explicit ByteSource(std::uint64_t length) : length_(length) {}
  std::uint64_t length_;
  std::uint64_t position_ = 0;
  std::string last_error_;
};

// Reads an open descriptor up to the length it had when it was inspected, whatever happens later.
class SnapshotFile final : public ByteSource {
 public:
  SnapshotFile(int fd, std::uint64_t length) : ByteSource(length), fd_(fd) {}
  std::int64_t read(std::uint8_t* out, std::size_t len) override;

 private:
  int fd_;
};

class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::span<const std::uint8_t> bytes) : ByteSource(bytes.size()), bytes_(bytes) {}
  std::int64_t read(std::uint8_t* out, std::size_t len) override;

 private:
  std::span<const std::uint8_t> bytes_;
};

// The caller's reader, bounded by its length like the others.
class ReaderSource final : public ByteSource {
 public:
  explicit ReaderSource(AudioReader& reader) : ByteSource(reader.length()), reader_(reader) {}
  std::int64_t read(std::uint8_t* out, std::size_t len) override;

 private:
  AudioReader& reader_;
};

inline constexpr const char* kSeekOutsideText = "audio decoder attempted to seek outside the inspected file snapshot";

}  // namespace codec_core::detail
