/*
 * Turns a packed model file back into plain model bytes. unpack_packed_model checks the header,
 * hands the rest to decode_capped for zstd decoding, undoes the byte shuffle given by the stride,
 * and returns the result only if its SHA-256 equals the digest in the header. Header fields sit at
 * fixed offsets: magic at 0, version at 4, stride at 5, length at 6, digest at 14. The path
 * helpers choose between a plain file and its packed sibling.
 */
#include "onnx_core/packed_model.hpp"

#include <zstd.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "base_core/sha256.hpp"

namespace onnx_core {
namespace {

constexpr std::uint8_t kMagic[4] = {'O', 'P', 'A', 'K'};
constexpr std::size_t kDecodeStep = std::size_t{1} << 20;

std::string hex_of(std::span<const std::uint8_t> bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  for (std::uint8_t b : bytes) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

std::uint64_t read_u64_le(const std::uint8_t* p) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// Streams the payload into a buffer that grows only as real output appears, up to cap bytes.
base_core::expected<std::vector<std::uint8_t>, std::string> decode_capped(std::span<const std::uint8_t> payload,
                                                                          std::uint64_t cap) {
  std::unique_ptr<ZSTD_DCtx, decltype(&ZSTD_freeDCtx)> ctx(ZSTD_createDCtx(), &ZSTD_freeDCtx);
  if (!ctx) return base_core::unexpected(std::string("packed-model zstd decode failed: out of memory"));
  std::vector<std::uint8_t> out;
  ZSTD_inBuffer in{payload.data(), payload.size(), 0};
  std::size_t last = 1;
  while (out.size() < cap) {
    const std::size_t before = out.size();
    // The last step shrinks to what cap leaves, so output cannot pass it: with cap 11 the first
    // step asks for 11 bytes, not 1 MiB.
    const std::size_t grow = static_cast<std::size_t>(std::min<std::uint64_t>(kDecodeStep, cap - before));
    out.resize(before + grow);
    ZSTD_outBuffer o{out.data() + before, grow, 0};
    last = ZSTD_decompressStream(ctx.get(), &o, &in);
    out.resize(before + o.pos);
    if (ZSTD_isError(last)) {
      return base_core::unexpected(std::string("packed-model zstd decode failed: ") + ZSTD_getErrorName(last));
    }
    // Zero means a frame has ended; with input left over, the loop goes on and decodes it as a
    // further frame.
    if (last == 0 && in.pos == in.size) break;  // frame complete, nothing left
    // No new output and no input left means the frame can never finish.
    if (o.pos == 0 && in.pos == in.size) {
      return base_core::unexpected(std::string("packed-model zstd decode failed: truncated stream"));
    }
  }
  return out;
}

}  // namespace

std::filesystem::path packed_sibling_path(const std::filesystem::path& path) {
  std::filesystem::path sibling = path;
  sibling += ".opak";
  return sibling;
}

std::optional<std::filesystem::path> resolve_model_path(const std::filesystem::path& path) {
  std::error_code ec;
  if (std::filesystem::is_regular_file(path, ec)) return path;
  const auto sibling = packed_sibling_path(path);
  if (std::filesystem::is_regular_file(sibling, ec)) return sibling;
  return std::nullopt;
}

bool is_packed_model_bytes(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 5 && std::memcmp(bytes.data(), kMagic, 4) == 0 && bytes[4] == 1;
}

std::optional<std::string> packed_model_digest(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kPackedHeaderBytes || !is_packed_model_bytes(bytes)) return std::nullopt;
  return hex_of(bytes.subspan(14, 32));
}

base_core::expected<std::vector<std::uint8_t>, std::string> unpack_packed_model(std::span<const std::uint8_t> file) {
  if (file.size() < kPackedHeaderBytes || !is_packed_model_bytes(file)) {
    return base_core::unexpected(std::string("invalid packed-model header"));
  }
  const std::uint8_t stride = file[5];
  if (stride != 1 && stride != 2 && stride != 4) {
    return base_core::unexpected("invalid packed-model stride: " + std::to_string(stride));
  }
  const std::uint64_t n = read_u64_le(file.data() + 6);
  // One byte beyond the declared length is enough to prove the payload too long without decoding
  // the rest. The maximum value stays as it is because adding one would wrap to 0.
  const std::uint64_t cap = n == UINT64_MAX ? n : n + 1;
  std::vector<std::uint8_t> decoded;
  try {
    decoded = TRY(decode_capped(file.subspan(kPackedHeaderBytes), cap));
  } catch (const std::bad_alloc&) {
    return base_core::unexpected("packed-model zstd decode failed: cannot hold " + std::to_string(n) + " bytes");
  }
  if (decoded.size() != n) {
    return base_core::unexpected("packed-model length mismatch: expected " + std::to_string(n) + ", decoded " +
                                 std::to_string(decoded.size()));
  }
  std::vector<std::uint8_t> model;
  if (stride == 1) {
    model = std::move(decoded);
  } else {
    model.assign(n, 0);
    // The payload groups bytes by their position within a stride-wide element. For n 5 and stride
    // 2, plane is 2 and {10, 12, 11, 13, 14} becomes {10, 11, 12, 13, 14}.
    const std::uint64_t plane = n / stride;
    for (std::uint64_t p = 0; p < stride; ++p) {
      for (std::uint64_t j = 0; j < plane; ++j) model[p + j * stride] = decoded[p * plane + j];
    }
    // Bytes that do not fill a whole element follow the planes unshuffled; with n 3 and stride 4
    // that is all of them.
    for (std::uint64_t i = plane * stride; i < n; ++i) model[i] = decoded[i];
  }
  // The digest covers the restored model, so it also catches a wrong stride, which the length
  // cannot show.
  if (base_core::sha256_hex(std::span<const std::uint8_t>(model)) != hex_of(file.subspan(14, 32))) {
    return base_core::unexpected(std::string("packed-model SHA-256 verification failed"));
  }
  return model;
}

}  // namespace onnx_core
