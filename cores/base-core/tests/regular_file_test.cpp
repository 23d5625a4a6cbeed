/*
 * Tests reading whole files under a size cap, and checking and repairing UTF-8. The read table
 * mixes a real file with things that could block or never end. Content and error text share one
 * expected column.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "base_core/regular_file.hpp"
#include "base_core/utf8.hpp"
#include "tolvane_testing/fixtures.hpp"

namespace {

using base_core::FileError;

TEST(RegularFile, RefusesWhatIsNoRegularFileAndCapsWhatIs) {
  tolvane_testing::TempDir dir;
  // A plain open of a FIFO for reading waits for a writer, and there is none here, so such a
  // reader would hang.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  tolvane_testing::write_file(dir / "ten", "0123456789");
  struct Case {
    std::filesystem::path path;
    std::uint64_t cap;
    std::string outcome;
  };
  // The cap is inclusive: ten bytes pass with 10 and fail with 9. UINT64_MAX would catch a reader
  // that adds one to the cap and wraps to 0.
  const Case cases[] = {
      {dir / "fifo", 100, "not a regular file"},
      {"/dev/zero", 100, "not a regular file"},
      {dir.path(), 100, "not a regular file"},
      {dir / "missing", 100, "No such file or directory (os error 2)"},
      {dir / "ten", 9, "larger than 9 bytes"},
      {dir / "ten", 10, "0123456789"},
      {dir / "ten", UINT64_MAX, "0123456789"},
  };
  for (const auto& c : cases) {
    auto read = base_core::read_regular_file(c.path, c.cap);
    EXPECT_EQ(read ? std::string(read->begin(), read->end()) : read.error().message(), c.outcome) << c.path;
  }
}

TEST(Utf8, ValidatesAndReplacesMaximalInvalidSubparts) {
  struct Case {
    std::string bytes;
    bool valid;
    std::string lossy;
  };
  // E2 82 is a good start cut short, so it gets one mark. ED A0 80 fails at its second byte, and
  // the two bytes left cannot start a sequence, so it gets three.
  const Case cases[] = {
      {"plain", true, "plain"},
      {"caf\xC3\xA9", true, "caf\xC3\xA9"},
      {"\xC0\xAF", false, "\xEF\xBF\xBD\xEF\xBF\xBD"},            // overlong
      {"\xED\xA0\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"\xF4\x90\x80\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // above U+10FFFF
      {"a\xE2\x82", false, "a\xEF\xBF\xBD"},                       // cut short
      {"\xFFx", false, "\xEF\xBF\xBDx"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(base_core::is_valid_utf8(c.bytes), c.valid) << c.bytes;
    EXPECT_EQ(base_core::utf8_lossy(c.bytes), c.lossy) << c.bytes;
  }
}

}  // namespace
