/*
 * Builds packed files in memory and checks what unpack_packed_model makes of them, good and
 * damaged, then checks how resolve_model_path picks a file. pack takes the model and the payload
 * separately, so a test can shuffle the payload as the stride demands or make it disagree with the
 * length and digest, which come from the model.
 */
#include <gtest/gtest.h>

#include <zstd.h>

#include <cstring>

#include "base_core/sha256.hpp"
#include "onnx_core/packed_model.hpp"
#include "tolvane_testing/fixtures.hpp"

using namespace onnx_core;

namespace {

std::vector<std::uint8_t> zstd_of(const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> out(ZSTD_compressBound(data.size()));
  // The bound is the worst case; this resize cuts the buffer to the bytes really written.
  out.resize(ZSTD_compress(out.data(), out.size(), data.data(), data.size(), 3));
  return out;
}

std::vector<std::uint8_t> from_hex(const std::string& hex) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < hex.size(); i += 2) out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// Header for `model` with a payload that decodes to `payload`.
std::vector<std::uint8_t> pack(const std::vector<std::uint8_t>& model, const std::vector<std::uint8_t>& payload,
                               std::uint8_t stride, std::uint8_t version = 1) {
  // The header comes to 46 bytes: 4 of magic, version, stride, 8 of length and 32 of digest.
  std::vector<std::uint8_t> file{'O', 'P', 'A', 'K', version, stride};
  const std::uint64_t n = model.size();
  // Lowest byte first, as read_u64_le expects: a length of 5 gives 5 and seven zeros.
  for (int i = 0; i < 8; ++i) file.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
  const auto digest = from_hex(base_core::sha256_hex(std::span<const std::uint8_t>(model)));
  file.insert(file.end(), digest.begin(), digest.end());
  const auto z = zstd_of(payload);
  file.insert(file.end(), z.begin(), z.end());
  return file;
}

std::string error_of(const std::vector<std::uint8_t>& file) {
  auto r = unpack_packed_model(file);
  return r ? std::string("ok") : r.error();
}

}  // namespace

TEST(PackedModel, StridesDeshuffle) {
  struct Case {
    std::vector<std::uint8_t> model, payload;
    std::uint8_t stride;
  };
  // In order: two planes of two and one tail byte; fewer bytes than the stride, so all tail; four
  // planes of two and one tail byte; and stride 1, which is taken as is.
  const Case cases[] = {
      {{10, 11, 12, 13, 14}, {10, 12, 11, 13, 14}, 2},
      {{1, 2, 3}, {1, 2, 3}, 4},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 5, 2, 6, 3, 7, 4, 8, 9}, 4},
      {{7, 8}, {7, 8}, 1},
  };
  for (const auto& c : cases) {
    auto r = unpack_packed_model(pack(c.model, c.payload, c.stride));
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, c.model);
  }
}

TEST(PackedModel, DamagedFilesGiveTheirTexts) {
  const std::vector<std::uint8_t> model{1, 2, 3, 4, 5};
  auto longer = model;
  longer.push_back(6);
  auto damaged = pack(model, model, 1);
  damaged[20] ^= 0xff;  // inside the digest
  auto truncated = pack(model, model, 1);
  // Cutting three bytes from the end damages only the zstd frame; the header still parses.
  for (int i = 0; i < 3; ++i) truncated.pop_back();
  struct Case {
    std::vector<std::uint8_t> file;
    std::string text;
  };
  // The cases follow the order of the checks, from a buffer one byte short of a header to a digest
  // mismatch.
  const Case cases[] = {
      {std::vector<std::uint8_t>(45, 0), "invalid packed-model header"},
      {pack(model, model, 1, 2), "invalid packed-model header"},
      {pack(model, model, 3), "invalid packed-model stride: 3"},
      {pack(model, longer, 1), "packed-model length mismatch: expected 5, decoded 6"},
      {damaged, "packed-model SHA-256 verification failed"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(c.file), c.text);
  // The words after the prefix depend on where decoding gives up, so only the start is compared.
  EXPECT_EQ(error_of(truncated).rfind("packed-model zstd decode failed: ", 0), 0u) << error_of(truncated);
}

TEST(PackedModel, BombStopsOneByteAfterDeclaredLength) {
  // 64 MiB of zeros compress to a few KiB; a header declaring 10 bytes must not inflate them.
  const std::vector<std::uint8_t> model(10, 0);
  auto file = pack(model, std::vector<std::uint8_t>(64u << 20, 0), 1);
  // The cap is 10 + 1, so decoding stops at 11 bytes, the number the message shows.
  EXPECT_EQ(error_of(file), "packed-model length mismatch: expected 10, decoded 11");
}

TEST(PackedModel, SiblingIsUsedOnlyWhenThePlainFileIsMissing) {
  tolvane_testing::TempDir dir;
  tolvane_testing::write_file(dir / "m.onnx.opak", "p");
  EXPECT_EQ(*resolve_model_path(dir / "m.onnx"), dir / "m.onnx.opak");
  std::filesystem::create_directory(dir / "m.onnx");  // a folder does not count
  EXPECT_EQ(*resolve_model_path(dir / "m.onnx"), dir / "m.onnx.opak");
  tolvane_testing::write_file(dir / "n.onnx", "x");
  tolvane_testing::write_file(dir / "n.onnx.opak", "p");
  EXPECT_EQ(*resolve_model_path(dir / "n.onnx"), dir / "n.onnx");
  EXPECT_FALSE(resolve_model_path(dir / "none.onnx"));
}
