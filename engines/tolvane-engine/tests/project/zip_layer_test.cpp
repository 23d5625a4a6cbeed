// The ZIP layer against independent readers (Python's zipfile, unzip) and crafted archives.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <zstd.h>

#include <ctime>

#include "bundle_archive.hpp"
#include "bundle_writer.hpp"
#include "tolvane_engine/project/atomic_write.hpp"
#include "tolvane_testing/fixtures.hpp"

namespace tolvane_engine {
namespace {

using tolvane_testing::read_file;
using tolvane_testing::run;
using tolvane_testing::run_python;
using tolvane_testing::shell_quote;
using tolvane_testing::TempDir;
using tolvane_testing::write_file;

// Size and hash are computed from the bytes passed in, not from a file. A test that passes bytes
// other than those on disk therefore gets a record that disagrees with the stem, which is how the
// failed checks below are produced.
TolvaneBundleAsset asset_of(const std::string& entry, const std::string& bytes) {
  return TolvaneBundleAsset{entry, "x.wav", "audio/wav", bytes.size(), sha256_hex(bytes)};
}

// Lists the whole folder so that a forgotten temporary file shows up under whatever name it has.
// Sorting is needed because directory iteration has no defined order.
std::vector<std::string> folder_names(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The stem file as the writer gets it: an open descriptor.
struct OpenStem {
  // The write plan stores just the descriptor number, so this object must stay alive until the
  // write has returned. O_CLOEXEC keeps the descriptor out of programs the tests start, such as
  // unzip and Python.
  explicit OpenStem(const std::filesystem::path& path) : fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~OpenStem() { ::close(fd); }
  int fd;
};

// Reads the bundle back with two outside tools, so a mistake shared by this project's writer and
// reader cannot hide.
TEST(ZipLayer, WritesEntriesInOrderWithMethodsModesAndUtcTime) {
  TempDir dir;
  // One repeated byte would compress very well, so finding it stored at its full 100000 bytes
  // shows that stems are left uncompressed by choice and not because deflate failed to shrink
  // them.
  std::string stem(100000, '\x7f');
  write_file(dir / "stem.tmp", stem);
  bundle_write::BundleWritePlan plan;
  plan.manifest_bytes = "{\"m\": 1}";
  plan.document_bytes = std::string(5000, 'p');
  OpenStem stem_file(dir / "stem.tmp");
  plan.stems["drums"] = {asset_of("assets/stems/drums.wav", stem), stem_file.fd};
  // Taken before the write, as the reference for the entry times checked below.
  std::time_t before = std::time(nullptr);
  ASSERT_TRUE(bundle_write::write_project_bundle(dir / "a.tolv", "a.tolv", plan));

  // unzip -t reads the entries through and compares their CRCs, which a listing alone would not
  // do.
  auto test = run("unzip -t " + shell_quote((dir / "a.tolv").string()));
  EXPECT_EQ(test.exit_code, 0) << test.out << test.err;
  // Prints one line per entry in archive order. timegm reads the stored date as UTC, so a writer
  // that used local time would be off by the zone's offset wherever that is not zero. The upper 16
  // bits of external_attr hold the Unix mode.
  auto py = run_python(R"(
import sys, zipfile, calendar
z = zipfile.ZipFile(sys.argv[1])
for i in z.infolist():
    t = calendar.timegm(i.date_time + (0, 0, -1))
    print(i.filename, i.compress_type, oct(i.external_attr >> 16), i.create_system, t, z.read(i).__len__())
)", {(dir / "a.tolv").string()});
  ASSERT_EQ(py.exit_code, 0) << py.err;
  std::istringstream lines(py.out);
  struct Want { std::string name; int method; std::size_t size; };
  // Method 8 is deflate and 0 is stored. The sizes are those after expansion: {"m": 1} is 8 bytes.
  const Want wants[] = {{"manifest.json", 8, 8}, {"project.json", 8, 5000}, {"assets/stems/drums.wav", 0, 100000}};
  for (const auto& want : wants) {
    std::string name, mode;
    // If the listing is too short, the name stays empty and the method stays -1, which match no
    // wanted row.
    int method = -1, system = -1;
    long long when = 0;
    std::size_t size = 0;
    lines >> name >> method >> mode >> system >> when >> size;
    EXPECT_EQ(name, want.name);
    EXPECT_EQ(method, want.method) << name;
    // A regular file that its owner alone may read and write; creator system 3 on the next check
    // is Unix, which tells readers how to take the mode.
    EXPECT_EQ(mode, "0o100600") << name;
    EXPECT_EQ(system, 3) << name;
    EXPECT_EQ(size, want.size) << name;
    // ZIP times have a two-second step, so an exact match cannot be asked for; 4 seconds also
    // leaves room for the write itself.
    EXPECT_LE(std::llabs(when - static_cast<long long>(before)), 4) << name << ": not the current UTC time";
  }
  // The stem's own file must remain, since the writer does not remove its input.
  EXPECT_EQ(folder_names(dir.path()), (std::vector<std::string>{"a.tolv", "stem.tmp"}));
}

// The stem is checked against its record while the bundle is being written, so a mismatch appears
// after work has begun. The old bundle must survive it byte for byte. The rows reach three
// different checks: 3 bytes against 6 declared, more bytes than declared, and equal length with
// other content, which the hash alone can tell.
TEST(ZipLayer, FailedStemCheckKeepsOldTargetAndLeavesNoTemporary) {
  struct Case {
    std::string label;
    std::string declared;  // bytes the record describes
    std::string actual;    // bytes on disk
    std::string text;
  };
  const std::string e = "assets/stems/drums.wav";
  const Case cases[] = {
      {"shorter", "abcdef", "abc", "Project asset '" + e + "' has 3 bytes, expected 6."},
      {"longer", "abc", "abcdef", "Project asset '" + e + "' is larger than declared."},
      {"other bytes", "abc", "abd", "Project asset '" + e + "' failed SHA-256 verification."},
  };
  for (const auto& c : cases) {
    TempDir dir;
    write_file(dir / "a.tolv", "old bundle");
    write_file(dir / "stem.tmp", c.actual);
    bundle_write::BundleWritePlan plan;
    plan.manifest_bytes = "{}";
    plan.document_bytes = "{}";
    OpenStem stem_file(dir / "stem.tmp");
    // The record describes the declared bytes while the descriptor reads the actual ones.
    plan.stems["drums"] = {asset_of(e, c.declared), stem_file.fd};
    auto result = bundle_write::write_project_bundle(dir / "a.tolv", "a.tolv", plan);
    ASSERT_FALSE(result) << c.label;
    EXPECT_EQ(result.error().message(), c.text) << c.label;
    EXPECT_EQ(read_file(dir / "a.tolv"), "old bundle") << c.label;
    EXPECT_EQ(folder_names(dir.path()), (std::vector<std::string>{"a.tolv", "stem.tmp"})) << c.label;
  }
}

// Both writers must refuse with the same text. The plan can stay empty because the target is what
// decides the result.
TEST(ZipLayer, TargetThatIsAFolderIsRefused) {
  TempDir dir;
  std::filesystem::create_directory(dir / "a.tolv");
  bundle_write::BundleWritePlan plan;
  auto bundle = bundle_write::write_project_bundle(dir / "a.tolv", "a.tolv", plan);
  ASSERT_FALSE(bundle);
  EXPECT_EQ(bundle.error().message(), "output must name a regular file");
  auto plain = write_file_atomically(dir / "a.tolv", "a.tolv", "x");
  ASSERT_FALSE(plain);
  EXPECT_EQ(plain.error().message(), "output must name a regular file");
  EXPECT_EQ(folder_names(dir.path()), (std::vector<std::string>{"a.tolv"}));
}

// Covers replacing a file without leaving a temporary beside it. A missing parent folder is an
// error and is not created.
TEST(ZipLayer, AtomicWriteReplacesTheTarget) {
  TempDir dir;
  write_file(dir / "out.mid", "old");
  ASSERT_TRUE(write_file_atomically(dir / "out.mid", "out.mid", "new bytes"));
  EXPECT_EQ(read_file(dir / "out.mid"), "new bytes");
  EXPECT_EQ(folder_names(dir.path()), (std::vector<std::string>{"out.mid"}));
  auto missing = write_file_atomically(dir / "no" / "out.mid", "out.mid", "x");
  EXPECT_FALSE(missing);
}

// A zstd entry (method 93) is written by Python as stored bytes and then relabelled, with the
// CRC and size of the expanded content, the way a zstd-capable writer records them.
std::filesystem::path make_zstd_archive(const TempDir& dir, const std::string& content, bool corrupt_crc) {
  // The bound is the worst-case packed size; the second resize cuts the buffer to what was really
  // produced, or trailing zeros would enter the payload.
  std::string packed(ZSTD_compressBound(content.size()), '\0');
  packed.resize(ZSTD_compress(packed.data(), packed.size(), content.data(), content.size(), 3));
  write_file(dir / "payload.zst", packed);
  write_file(dir / "content", content);
  // The same three fields are patched in the local header at offset 0 (method 8, CRC 14, expanded
  // size 22) and in the central directory record (10, 16, 24), because a reader may use either.
  // The packed size is already right, since the payload was stored as it is. Using offset 0 works
  // because the archive has a single entry. A corrupt CRC differs in its lowest bit.
  auto py = run_python(R"(
import sys, zipfile, zlib, struct
out, payload, content, corrupt = sys.argv[1], open(sys.argv[2],'rb').read(), open(sys.argv[3],'rb').read(), sys.argv[4] == '1'
with zipfile.ZipFile(out, 'w', zipfile.ZIP_STORED) as z:
    z.writestr('project.json', payload)
b = bytearray(open(out, 'rb').read())
crc = zlib.crc32(content) ^ (1 if corrupt else 0)
struct.pack_into('<H', b, 8, 93); struct.pack_into('<I', b, 14, crc); struct.pack_into('<I', b, 22, len(content))
c = b.find(b'PK\x01\x02')
struct.pack_into('<H', b, c + 10, 93); struct.pack_into('<I', b, c + 16, crc); struct.pack_into('<I', b, c + 24, len(content))
open(out, 'wb').write(b)
)", {(dir / "z.zip").string(), (dir / "payload.zst").string(), (dir / "content").string(), corrupt_crc ? "1" : "0"});
  // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a function
  // that returns a path.
  EXPECT_EQ(py.exit_code, 0) << py.err;
  return dir / "z.zip";
}

TEST(ZipLayer, ReadsZstdEntriesAndChecksTheirCrc) {
  TempDir dir;
  std::string content;
  // Gives 108890 bytes of varied text: 88890 digits and 20000 commas.
  for (int i = 0; i < 20000; ++i) content += std::to_string(i) + ",";
  {
    auto zip = bundle_read::open_bundle_archive(make_zstd_archive(dir, content, false));
    ASSERT_TRUE(zip) << zip.error().message();
    auto bytes = bundle_read::read_bundle_entry(*zip, "project.json", kBundleDocumentLimit);
    ASSERT_TRUE(bytes) << bytes.error().message();
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), content);
  }
  TempDir bad;
  auto zip = bundle_read::open_bundle_archive(make_zstd_archive(bad, content, true));
  // Opening succeeds even with the wrong CRC; the damage is found when the entry is read and its
  // expanded bytes are checked.
  ASSERT_TRUE(zip);
  auto bytes = bundle_read::read_bundle_entry(*zip, "project.json", kBundleDocumentLimit);
  ASSERT_FALSE(bytes);
  EXPECT_EQ(bytes.error().message(), "The project bundle is damaged: entry 'project.json' cannot be read back intact.");
}

}  // namespace
}  // namespace tolvane_engine
