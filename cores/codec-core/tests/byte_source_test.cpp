// The file snapshot the demuxer reads: bounded at the inspected length, seeks kept inside it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "byte_source.hpp"
#include "tolvane_testing/fixtures.hpp"

namespace codec_core::detail {
namespace {

// The descriptor sees 100 bytes but the snapshot is given 60, so the first read stops at 60 and
// the next reports the end with 0.
TEST(SnapshotFile, ReadsNoFurtherThanTheInspectedLength) {
  tolvane_testing::TempDir dir;
  tolvane_testing::write_file(dir / "grown.bin", std::string(100, 'a'));
  const int fd = ::open((dir / "grown.bin").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  SnapshotFile file(fd, 60);  // the file has grown to 100 bytes since it was inspected
  std::vector<std::uint8_t> buffer(100);
  EXPECT_EQ(file.read(buffer.data(), buffer.size()), 60);
  EXPECT_EQ(file.read(buffer.data(), buffer.size()), 0);
  EXPECT_EQ(file.read(buffer.data(), 0), 0);

  struct Seek {
    std::int64_t offset;
    int whence;
    bool accepted;
    std::uint64_t position_after;
  };
  // The rows share one file and run in order, starting at position 60 where the reads ended. A
  // refused seek leaves the position alone: from 50, -51 would reach -1, so it stays at 50.
  // Seeking to 60, the end itself, is accepted.
  const Seek seeks[] = {
      {61, SEEK_SET, false, 60}, {-10, SEEK_END, true, 50}, {-51, SEEK_CUR, false, 50},
      {1, SEEK_END, false, 50},  {60, SEEK_SET, true, 60},  {-60, SEEK_CUR, true, 0},
      {INT64_MIN, SEEK_END, false, 0},
  };
  for (const Seek& s : seeks) {
    EXPECT_EQ(file.seek(s.offset, s.whence), s.accepted) << s.offset;
    EXPECT_EQ(file.position(), s.position_after) << s.offset;
  }
  EXPECT_EQ(file.last_error(), kSeekOutsideText);
  // A refused seek doesn't block later reads: this one starts at position 0.
  EXPECT_EQ(file.read(buffer.data(), 10), 10);
  ::close(fd);
}

// Five bytes read three at a time give 3, then 2, then 0. The short read writes 4 and 5 to the
// front of the buffer, hence the check on index 1.
TEST(MemorySource, ReadsItsBytesOnce) {
  const std::vector<std::uint8_t> bytes = {1, 2, 3, 4, 5};
  MemorySource source(bytes);
  std::vector<std::uint8_t> buffer(3);
  EXPECT_EQ(source.read(buffer.data(), 3), 3);
  EXPECT_EQ(source.read(buffer.data(), 3), 2);
  EXPECT_EQ(buffer[1], 5);
  EXPECT_EQ(source.read(buffer.data(), 3), 0);
  EXPECT_TRUE(source.seek(0, SEEK_SET));
  EXPECT_FALSE(source.seek(6, SEEK_SET));
}

}  // namespace
}  // namespace codec_core::detail
