/*
 * Checks the manifest text and the naming rules of a project bundle, all in memory. A sample
 * record goes through write_bundle_manifest and back through parse_bundle_manifest, while
 * hand-written texts go straight to the parser to pin its error messages. The other two tests run
 * tables of names, paths and digests through the small checkers.
 */
#include <gtest/gtest.h>

#include "tolvane_engine/project/bundle_format.hpp"

namespace tolvane_engine {
namespace {

const std::string kDigest(64, 'a');

// The stems go in as "other" then "drums", the reverse of name order, so the order seen in the
// text cannot come from insertion. Sizes 44, 45 and 46 differ, so records swapped between assets
// would break the round trip.
TolvaneBundleManifest sample_manifest() {
  TolvaneBundleManifest m;
  m.project_size_bytes = 12;
  m.project_sha256 = kDigest;
  m.source = TolvaneBundleAsset{"assets/source.wav", "Take 3.WAV", "audio/wav", 44, kDigest};
  m.stems["other"] = TolvaneBundleAsset{"assets/stems/other.wav", "other.wav", "audio/wav", 46, kDigest};
  m.stems["drums"] = TolvaneBundleAsset{"assets/stems/drums.wav", "drums.wav", "audio/wav", 45, kDigest};
  return m;
}

TEST(BundleManifest, WritesKeysInOrderAndReadsBack) {
  TolvaneBundleManifest m = sample_manifest();
  std::string text = write_bundle_manifest(m);
  // The two lines fill 48 characters: 2 for the brace and its newline, 22 for the version line and
  // 24 for the product line.
  EXPECT_EQ(text.substr(0, 48), "{\n  \"bundleVersion\": 1,\n  \"product\": \"tolvane\",\n");
  EXPECT_LT(text.find("\"drums\""), text.find("\"other\""));
  EXPECT_NE(text.back(), '\n');
  auto back = parse_bundle_manifest(text);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, m);

  m.source.reset();
  m.stems.clear();
  text = write_bundle_manifest(m);
  EXPECT_EQ(text.find("\"source\""), std::string::npos);
  EXPECT_NE(text.find("\"stems\": {}"), std::string::npos);
}

TEST(BundleManifest, ReaderRules) {
  // The second line of this head is 139 characters long, and the expected columns build on that.
  // In the trailing-text case the closing brace is column 140, the space 141 and the x 142; a
  // repeated "product" is reported at its closing quote, column 150.
  const std::string head = R"("bundleVersion": 1, "product": "tolvane", "projectSchemaVersion": 2,
 "projectEntry": "project.json", "projectSizeBytes": 5, "projectSha256": ")" + kDigest + "\"";
  struct Case { std::string label; std::string text; std::string error; };
  const Case cases[] = {
      {"extra key ignored, null source", "{" + head + R"(, "comment": [1], "source": null})", ""},
      {"repeated key", "{" + head + R"(, "product": "tolvane"})", "duplicate field `product` at line 2 column 150"},
      {"missing key", R"({"bundleVersion": 1})", "missing field `product` at line 1 column 20"},
      {"array instead of record", "[1]", "invalid type: sequence, expected struct TolvaneBundleManifest at line 1 column 0"},
      {"asset missing a key", "{" + head + R"(, "source": {"entry": "assets/source.wav"}})",
       "missing field `originalName` at line 2 column 181"},
      {"version beyond u32", R"({"bundleVersion": 4294967296})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 28"},
      {"trailing text", "{" + head + "} x", "trailing characters at line 2 column 142"},
  };
  for (const auto& c : cases) {
    auto r = parse_bundle_manifest(c.text);
    if (c.error.empty()) {
      EXPECT_TRUE(r) << c.label << ": " << r.error();
    } else {
      ASSERT_FALSE(r) << c.label;
      EXPECT_EQ(r.error(), c.error) << c.label;
    }
  }
}

TEST(BundleNames, SourceEntriesAndMediaTypes) {
  struct Case { std::string name; std::string entry; std::string media; };
  // The last extension counts, in lower case. One that is missing, 13 letters long or not made of
  // plain letters and digits becomes bin, while an unknown one such as gz keeps its name and takes
  // the generic media type.
  const Case cases[] = {
      {"Take 3.WAV", "assets/source.wav", "audio/wav"},
      {"song.mp3", "assets/source.mp3", "audio/mpeg"},
      {"clip", "assets/source.bin", "application/octet-stream"},
      {"mix.tar.gz", "assets/source.gz", "application/octet-stream"},
      {".hidden", "assets/source.bin", "application/octet-stream"},
      {"a.abcdefghijklm", "assets/source.bin", "application/octet-stream"},
      {"a.m-p3", "assets/source.bin", "application/octet-stream"},
      {"a.\xc3\xa9", "assets/source.bin", "application/octet-stream"},
      {"..", "assets/source.bin", "application/octet-stream"},
      {"x.Opus", "assets/source.opus", "audio/ogg"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(source_entry_name(c.name), c.entry) << c.name;
    EXPECT_EQ(source_media_type(source_asset_extension(c.name)), c.media) << c.name;
  }
}

TEST(BundleNames, EntryPathsNamesAndDigests) {
  struct Case { std::string text; bool safe; };
  // 255 bytes pass and 256 do not. The explicit length 3 keeps the zero byte and the b after it,
  // which a plain literal would lose.
  const Case paths[] = {{"a//b", false}, {"./a", false}, {"a/..", false}, {"/a", false}, {"a/", false},
                        {"a\\b", false}, {std::string(256, 'a'), false}, {"C:/a", false}, {"", false},
                        {std::string("a\0b", 3), false}, {"C:a", true}, {"assets/source.wav", true},
                        {std::string(255, 'a'), true}};
  for (const auto& c : paths) {
    auto r = check_bundle_entry_path(c.text);
    EXPECT_EQ(r.has_value(), c.safe) << c.text;
    if (!r) {
      EXPECT_EQ(r.error().message(), "Project bundle contains unsafe entry path '" + c.text + "'.");
    }
  }
  // The bytes c2 85 are the control character U+0085 in UTF-8, refused like the tab, while c3 a9
  // is a printable letter.
  const Case names[] = {{"a/b.wav", false}, {"..", false}, {"", false}, {"a\tb", false}, {"a\xc2\x85", false},
                        {"a\\b", false}, {"Take 3.WAV", true}, {"\xc3\xa9t\xc3\xa9.flac", true}};
  for (const auto& c : names) EXPECT_EQ(check_asset_name(c.text).has_value(), c.safe) << c.text;
  const Case digests[] = {{std::string(64, 'A'), true}, {std::string(63, 'a'), false}, {std::string(65, 'a'), false},
                          {std::string(63, 'a') + "g", false}};
  for (const auto& c : digests) EXPECT_EQ(check_sha256_digest(c.text).has_value(), c.safe) << c.text;
  EXPECT_TRUE(digests_equal(std::string(64, 'A'), std::string(64, 'a')));
  EXPECT_TRUE(is_source_entry_name("assets/source.MP3"));
  EXPECT_FALSE(is_source_entry_name("assets/source."));
}

}  // namespace
}  // namespace tolvane_engine
