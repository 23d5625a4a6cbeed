/*
 * Walks a borrowed byte span with a single read position: a read checks the bytes left, copies
 * them out and moves on, or returns false. The bytes must outlive the reader.
 */
#pragma once
// Little-endian reads of the nets' weight tables, each refusing to run past the end.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace onset_core {

class TableReader {
public:
  explicit TableReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::size_t left() const { return bytes_.size() - at_; }

  bool u32(std::uint32_t& value) {
    if (left() < 4) return false;
    const std::uint8_t* p = bytes_.data() + at_;
    // Assembling by shifts gives the same value on any host byte order: 01 02 00 00 reads as 513.
    value = std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
    at_ += 4;
    return true;
  }
  // A failure part way leaves the earlier values written and their bytes consumed.
  bool u32s(std::uint32_t* values, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      if (!u32(values[i])) return false;
    }
    return true;
  }
  bool f32(float& value) {
    std::uint32_t bits = 0;
    if (!u32(bits)) return false;
    std::memcpy(&value, &bits, 4);
    return true;
  }
  bool text(std::size_t count, std::string& out) {
    if (left() < count) return false;
    out.assign(reinterpret_cast<const char*>(bytes_.data() + at_), count);
    at_ += count;
    return true;
  }
  // The fifth character is the terminator and is not compared. A mismatch leaves the position
  // alone, so another tag can be tried.
  bool tag(const char (&expected)[5]) {
    if (left() < 4 || std::memcmp(bytes_.data() + at_, expected, 4) != 0) return false;
    at_ += 4;
    return true;
  }
  // Reads count floats; the index of the first one that is not finite goes to bad.
  bool floats(std::size_t count, std::vector<float>& out, std::optional<std::size_t>& bad) {
    // Dividing avoids the overflow that count * 4 could cause; with 10 bytes left, two floats fit.
    if (left() / 4 < count) return false;
    out.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
      f32(out[i]);
      // A value that is not finite does not fail the read, so callers must look at bad, which
      // keeps any index it already held.
      if (!bad && !std::isfinite(out[i])) bad = i;
    }
    return true;
  }

private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

}  // namespace onset_core
