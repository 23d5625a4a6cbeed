/*
 * Loads a font file into memory, plain or Brotli-compressed, and returns it only if the final
 * bytes begin with a known font tag. load_font_file reads the file, then the extension decides
 * whether decode_brotli runs, which checks its own output. Failures to read, decode or recognise
 * the data all come back as nullopt.
 */
#include "font_core/font_file.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "base_core/regular_file.hpp"

namespace font_core {
namespace {

constexpr std::size_t kWindowBytes = 4096;
constexpr std::size_t kInitialOutputBytes = std::size_t{16} << 20;

}  // namespace

bool is_font_data(std::span<const std::uint8_t> bytes) {
  // Must precede the comparison, since memcmp reads four bytes without knowing the span's size.
  if (bytes.size() < 12) return false;
  static constexpr std::array<std::array<std::uint8_t, 4>, 4> kTags{{
      {0x00, 0x01, 0x00, 0x00},
      {'O', 'T', 'T', 'O'},
      {'t', 'r', 'u', 'e'},
      {'t', 't', 'c', 'f'},
  }};
  for (const auto& tag : kTags) {
    if (std::memcmp(bytes.data(), tag.data(), tag.size()) == 0) return true;
  }
  return false;
}

std::optional<std::vector<std::uint8_t>> read_regular_file(const std::filesystem::path& path, std::size_t limit) {
  auto bytes = base_core::read_regular_file(path, limit);
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

std::optional<std::vector<std::uint8_t>> decode_brotli(std::span<const std::uint8_t> compressed) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (state == nullptr) return std::nullopt;
  std::vector<std::uint8_t> out;
  out.reserve(kInitialOutputBytes);
  std::array<std::uint8_t, kWindowBytes> window{};
  std::size_t offset = 0;
  bool ok = false;
  for (;;) {
    std::size_t avail_in = std::min(kWindowBytes, compressed.size() - offset);
    const std::uint8_t* next_in = compressed.data() + offset;
    std::size_t avail_out = window.size();
    std::uint8_t* next_out = window.data();
    const BrotliDecoderResult result =
        BrotliDecoderDecompressStream(state, &avail_in, &next_in, &avail_out, &next_out, nullptr);
    // The decoder can stop before using all its input, for instance when the window is full, so
    // the position follows next_in and the rest is offered again.
    offset = static_cast<std::size_t>(next_in - compressed.data());
    const std::size_t produced = window.size() - avail_out;
    // Tested before the insert, so out never grows past the limit; exactly kMaxFontBytes is still
    // accepted.
    if (out.size() + produced > kMaxFontBytes) break;
    out.insert(out.end(), window.data(), window.data() + produced);
    if (result == BROTLI_DECODER_RESULT_SUCCESS) {
      ok = true;
      break;
    }
    if (result == BROTLI_DECODER_RESULT_ERROR) break;
    // More input wanted but none is left: a truncated stream.
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT && offset >= compressed.size()) break;
  }
  // The loop ends by break, not return, so that the decoder state is also released after a
  // decoding error.
  BrotliDecoderDestroyInstance(state);
  if (!ok || !is_font_data(out)) return std::nullopt;
  return out;
}

std::optional<std::vector<std::uint8_t>> load_font_file(const std::filesystem::path& path) {
  auto bytes = read_regular_file(path);
  if (!bytes) return std::nullopt;
  // The comparison is case-sensitive: "a.otf.BR" is taken as plain and must carry a font tag
  // itself.
  if (path.extension() == ".br") return decode_brotli(*bytes);
  if (!is_font_data(*bytes)) return std::nullopt;
  return bytes;
}

}  // namespace font_core
