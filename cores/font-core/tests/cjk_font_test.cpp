/*
 * Exercises the font search, the file loader and the face lookup on real files in temporary
 * folders. Most fonts here are a few bytes with a tag and a label at the end, so a search test can
 * tell from the label which file was picked. The tests that use FONT_CORE_SYSTEM_CJK_FONT need
 * that collection to be present on the machine.
 */
#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "font_core/cjk_font.hpp"
#include "font_core/font_faces.hpp"
#include "font_core/font_file.hpp"
#include "tolvane_testing/fixtures.hpp"

using namespace font_core;
namespace fs = std::filesystem;
using tolvane_testing::TempDir;

namespace {

// Font-shaped bytes that say which file they came from.
std::string fake_font(std::string_view label) { return std::string("OTTO") + "........" + std::string(label); }

// The buffer starts at the encoder's worst case; the call replaces size with the real length, to
// which the string is then cut.
std::string brotli(std::string_view plain) {
  std::string out(BrotliEncoderMaxCompressedSize(plain.size()), '\0');
  std::size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(1, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, plain.size(),
                                    reinterpret_cast<const std::uint8_t*>(plain.data()), &size,
                                    reinterpret_cast<std::uint8_t*>(out.data())));
  out.resize(size);
  return out;
}

void put(const fs::path& file, std::string_view bytes) {
  fs::create_directories(file.parent_path());
  tolvane_testing::write_file(file, bytes);
}

// An empty font gives an empty string, so a failed search also fails the ends_with checks.
std::string text_of(const CjkFont& font) { return std::string(font.bytes.begin(), font.bytes.end()); }

// Fills only the roots; tests that need an environment value, assets folder or system file set it
// themselves.
CjkSearch search_in(const fs::path& exe_dir) {
  CjkSearch s;
  s.roots.push_back(exe_dir);
  return s;
}

}  // namespace

TEST(CjkSearch, EnvironmentFileComesFirstAndAFailingOneFallsThrough) {
  TempDir dir;
  const fs::path exe = dir / "app/bin";
  put(exe / "fonts/NotoSansCJKsc-Regular.otf", fake_font("folder"));
  put(dir / "given.otf", fake_font("given"));
  put(dir / "notes.txt", "not a font at all");

  // The folder font is present for every row, so "folder" shows that the search went on after the
  // environment value was rejected.
  struct Case {
    std::optional<std::string> env;
    std::string expected;
  } cases[] = {
      {(dir / "given.otf").string(), "given"},
      {(dir / "missing.otf").string(), "folder"},
      {(dir / "notes.txt").string(), "folder"},
      {std::string("\xff\xfe"), "folder"},  // not UTF-8
      {std::nullopt, "folder"},
  };
  for (const auto& c : cases) {
    CjkSearch s = search_in(exe);
    s.env_value = c.env;
    EXPECT_TRUE(text_of(find_cjk_font(s)).ends_with(c.expected)) << c.env.value_or("(unset)");
  }
}

TEST(CjkSearch, CompressedNameHoldingAPlainFontIsRefusedAndThePlainFileTried) {
  TempDir dir;
  const fs::path exe = dir / "bin";
  // These bytes are no Brotli stream, so decoding fails. The label does not end in "plain", which
  // keeps the two files distinguishable.
  put(exe / "fonts/NotoSansCJKsc-Regular.otf.br", fake_font("plain-in-br"));
  put(exe / "fonts/NotoSansCJKsc-Regular.otf", fake_font("plain"));
  EXPECT_TRUE(text_of(find_cjk_font(search_in(exe))).ends_with("plain"));

  // The plain file is still there, so this also shows that the compressed name is preferred when
  // it decodes.
  put(exe / "fonts/NotoSansCJKsc-Regular.otf.br", brotli(fake_font("decoded")));
  EXPECT_TRUE(text_of(find_cjk_font(search_in(exe))).ends_with("decoded"));
}

TEST(FontFile, OnlyALowerCaseBrExtensionIsDecoded) {
  TempDir dir;
  // Not decoded because of the upper-case extension, the compressed bytes are checked as they are
  // and lack a font tag; the next case is the reverse, plain bytes under the same extension.
  put(dir / "a.otf.BR", brotli(fake_font("x")));
  EXPECT_FALSE(load_font_file(dir / "a.otf.BR"));
  put(dir / "b.otf.BR", fake_font("x"));
  EXPECT_TRUE(load_font_file(dir / "b.otf.BR"));
  put(dir / "c.otf.br", brotli(fake_font("x")));
  EXPECT_TRUE(load_font_file(dir / "c.otf.br"));
  // Six bytes hold only the start of the stream, so the decoder asks for more input when none is
  // left.
  put(dir / "d.otf.br", brotli(fake_font("x")).substr(0, 6));  // truncated stream
  EXPECT_FALSE(load_font_file(dir / "d.otf.br"));
}

TEST(CjkSearch, WalksAtMostSixFoldersUpFromTheExecutable) {
  struct Case {
    int levels_up;
    // The executable's own folder counts as the first of the six, so 5 levels up is the last one
    // searched and 6 the first one missed.
    bool found;
  } cases[] = {{0, true}, {2, true}, {5, true}, {6, false}, {7, false}};
  for (const auto& c : cases) {
    TempDir dir;
    fs::path exe = dir.path();
    // Eight nested folders keep even the 7-level case inside the temporary folder, at d0.
    for (int i = 0; i < 8; ++i) exe /= "d" + std::to_string(i);
    fs::path holder = exe;
    for (int i = 0; i < c.levels_up; ++i) holder = holder.parent_path();
    put(holder / "resources/fonts/NotoSansCJKsc-Regular.otf", fake_font("up"));
    // put made only the branch that holds the font, so the executable's folder may not exist yet.
    fs::create_directories(exe);
    EXPECT_EQ(find_cjk_font(search_in(exe)).bytes.empty(), !c.found) << c.levels_up << " levels up";
  }
}

TEST(CjkSearch, NearerFolderAndEarlierSubFolderWin) {
  TempDir dir;
  const fs::path exe = dir / "x/bin";
  put(dir / "x/fonts/NotoSansCJKsc-Regular.otf", fake_font("parent"));
  put(exe / "fonts/NotoSansCJKsc-Regular.otf", fake_font("fonts"));
  put(exe / "share/ostrel-software/fonts/NotoSansCJKsc-Regular.otf", fake_font("share"));
  // All three candidates exist at first; removing each winner in turn reveals the next in order.
  EXPECT_TRUE(text_of(find_cjk_font(search_in(exe))).ends_with("share"));
  fs::remove_all(exe / "share");
  EXPECT_TRUE(text_of(find_cjk_font(search_in(exe))).ends_with("fonts"));
  fs::remove_all(exe / "fonts");
  EXPECT_TRUE(text_of(find_cjk_font(search_in(exe))).ends_with("parent"));
}

TEST(CjkSearch, FoldersOthersCanWriteOrOwnAreSkipped) {
  TempDir dir;
  const fs::path exe = dir / "build/bin";
  fs::create_directories(exe);
  // Like a /tmp/fonts above the build folder: anyone could have put it there.
  put(dir / "fonts/NotoSansCJKsc-Regular.otf", fake_font("planted"));
  put(dir / "build/resources/fonts/NotoSansCJKsc-Regular.otf", fake_font("ours"));
  // Only the folder's mode changes, not the font's, yet the font in it must be passed over and the
  // search continue up to dir/fonts.
  fs::permissions(dir / "build/resources/fonts", fs::perms::others_write, fs::perm_options::add);
  EXPECT_TRUE(text_of(find_cjk_font(search_in(exe))).ends_with("planted"));

  fs::permissions(dir / "build/resources/fonts", fs::perms::others_write, fs::perm_options::remove);
  EXPECT_TRUE(text_of(find_cjk_font(search_in(exe))).ends_with("ours"));

  // The reverse case: the folder is acceptable again and the file alone is writable by others, so
  // the final entry has to be checked too.
  fs::permissions(dir / "build/resources/fonts/NotoSansCJKsc-Regular.otf", fs::perms::others_write,
                  fs::perm_options::add);
  EXPECT_TRUE(text_of(find_cjk_font(search_in(exe))).ends_with("planted"));
  fs::remove_all(dir / "build/resources");

  // Giving a folder to another user needs root, so this part is left out for ordinary users. With
  // the nearer font removed and the remaining folder owned by a foreign id, nothing is found.
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown((dir / "fonts").c_str(), 65534, 65534), 0);
    EXPECT_TRUE(find_cjk_font(search_in(exe)).bytes.empty());
  }
}

TEST(FontFile, OnlyBoundedRegularFilesAreRead) {
  TempDir dir;
  // A blocking open of a FIFO waits for a writer, so a reader that did this would hang the test
  // instead of failing it.
  ASSERT_EQ(::mkfifo((dir / "pipe.otf").c_str(), 0600), 0);
  EXPECT_FALSE(read_regular_file(dir / "pipe.otf"));  // returns at once, no writer needed
  EXPECT_FALSE(read_regular_file("/dev/zero"));
  EXPECT_FALSE(read_regular_file(dir.path()));

  put(dir / "huge.otf", fake_font("x"));
  // Growing the file appends zeros and leaves the tag intact, so only the size can decide: one
  // byte over the limit fails, the limit itself passes.
  fs::resize_file(dir / "huge.otf", kMaxFontBytes + 1);
  EXPECT_FALSE(load_font_file(dir / "huge.otf"));
  fs::resize_file(dir / "huge.otf", kMaxFontBytes);
  EXPECT_TRUE(load_font_file(dir / "huge.otf"));
}

TEST(FontFile, DecodedDataIsBounded) {
  std::string big = fake_font("x");
  // The zero padding compresses to very little, so it is the decoded size that must trip the
  // limit, not the input size.
  big.resize(kMaxFontBytes + 1, '\0');
  const std::string packed = brotli(big);
  EXPECT_FALSE(decode_brotli({reinterpret_cast<const std::uint8_t*>(packed.data()), packed.size()}));
}

TEST(FontFile, FontDataNeedsTwelveBytesAndAKnownTag) {
  // The first two rows sit on either side of the length limit: 4 + 7 = 11 bytes is refused, 4 + 8
  // = 12 accepted. Strings with zero bytes get explicit lengths, since a literal would end at its
  // first zero.
  struct Case {
    std::string bytes;
    bool font;
  } cases[] = {
      {"OTTO" + std::string(7, '\0'), false},
      {"OTTO" + std::string(8, '\0'), true},
      {std::string("\0\1\0\0", 4) + std::string(8, '\0'), true},
      {"true" + std::string(8, '\0'), true},
      {"ttcf" + std::string(8, '\0'), true},
      {"wOFF" + std::string(8, '\0'), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_font_data({reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size()}), c.font);
  }
}

TEST(CjkSearch, AssetsFolderThenSystemCollectionWithItsSimplifiedChineseFace) {
  TempDir dir;
  // The bin folder is never created, so the search has to cope with a root that does not exist.
  CjkSearch s = search_in(dir / "bin");
  s.assets_dir = dir / "assets";
  s.system_file = FONT_CORE_SYSTEM_CJK_FONT;
  put(dir / "assets/NotoSansCJKsc-Regular.otf", fake_font("assets"));
  EXPECT_TRUE(text_of(find_cjk_font(s)).ends_with("assets"));

  fs::remove_all(dir / "assets");
  const CjkFont font = find_cjk_font(s);
  ASSERT_FALSE(font.bytes.empty());
  EXPECT_EQ(font.source, fs::path(FONT_CORE_SYSTEM_CJK_FONT));
  EXPECT_GT(face_count(font.bytes), 1u);
  // The expected index is looked up by family instead of being written down, so the test does not
  // depend on the order of faces in the installed collection.
  EXPECT_EQ(face_index_by_family(font.bytes, "Noto Sans CJK SC"), font.face_index);
  EXPECT_NE(face_index_by_family(font.bytes, "Noto Sans CJK JP"), font.face_index);

  s.system_file = dir / "none.ttc";
  EXPECT_TRUE(find_cjk_font(s).bytes.empty());
}

TEST(FontFaces, MalformedCollectionsNameNoFace) {
  const auto real = tolvane_testing::read_bytes(FONT_CORE_SYSTEM_CJK_FONT);
  // At 4 bytes the face count is unreadable; at 12 the header is whole but the list of face
  // offsets is gone. The longer cuts reach further into the file but still leave no usable name
  // table for the family.
  for (std::size_t cut : {std::size_t{4}, std::size_t{12}, std::size_t{40}, std::size_t{4096}}) {
    std::span<const std::uint8_t> part(real.data(), cut);
    EXPECT_FALSE(face_index_by_family(part, "Noto Sans CJK SC")) << cut;
  }
  // Claims 0xffffffff faces with nothing after the 12-byte header. The count must come out as 0,
  // which also keeps the lookup from looping over them.
  std::vector<std::uint8_t> lying{'t', 't', 'c', 'f', 0, 1, 0, 0, 0xff, 0xff, 0xff, 0xff};
  EXPECT_EQ(face_count(lying), 0u);
  EXPECT_FALSE(face_index_by_family(lying, "Noto Sans CJK SC"));
}
