#include <gtest/gtest.h>

#include <filesystem>

#include "midi_core/drum_export.hpp"
#include "tolvane_engine/export/export_service.hpp"
#include "tolvane_testing/fixtures.hpp"

namespace tolvane_engine {
namespace {

namespace fs = std::filesystem;
using tolvane_testing::read_file;
using tolvane_testing::TempDir;
using tolvane_testing::write_file;

score_core::DrumScore two_hit_score() {
  score_core::DrumScore score;
  score.title = "Take";
  score.events.push_back(score_core::DrumScoreEvent::create("a", 0, 90, score_core::DrumKitPiece::Kick,
                                                            score_core::DrumArticulation::Normal, 100, 1.0f,
                                                            score_core::DrumEventSource::Manual));
  score.events.push_back(score_core::DrumScoreEvent::create("b", 500, 90, score_core::DrumKitPiece::Snare,
                                                            score_core::DrumArticulation::Normal, 100, 1.0f,
                                                            score_core::DrumEventSource::Manual));
  score.normalize();
  return score;
}

TEST(ForcedExtension, ReplacesOrAddsUnlessEqualIgnoringCase) {
  struct Case {
    const char* path;
    const char* extension;
    const char* expected;
  };
  const Case cases[] = {
      {"drums", "pdf", "drums.pdf"},
      {"drums.PDF", "pdf", "drums.PDF"},
      {"beat", "mid", "beat.mid"},
      {"beat.midi", "mid", "beat.mid"},
      {"take.txt", "pdf", "take.pdf"},
      {"/out/v1.2/take", "pdf", "/out/v1.2/take.pdf"},
      {"/out/.hidden", "pdf", "/out/.hidden.pdf"},
      {"notes.", "pdf", "notes.pdf"},
      {"archive.tar.gz", "mid", "archive.tar.mid"},
      {"/", "pdf", "/"},
      {"/out/..", "pdf", "/out/.."},
      {"/out/take.p\xff", "pdf", "/out/take.pdf"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(with_forced_extension(c.path, c.extension), fs::path(c.expected)) << c.path;
  }
}

TEST(ExportFiles, WriteTheForcedPathAndReportIt) {
  TempDir dir;
  struct Case {
    const char* target;
    bool pdf;
    const char* written;
  };
  const Case cases[] = {
      {"drums", true, "drums.pdf"},
      {"drums.PDF", true, "drums.PDF"},
      {"beat", false, "beat.mid"},
      {"loop.midi", false, "loop.mid"},
  };
  for (const Case& c : cases) {
    const auto result = c.pdf ? export_pdf(two_hit_score(), dir / c.target) : export_midi(two_hit_score(), dir / c.target);
    ASSERT_TRUE(result) << c.target << ": " << result.error();
    EXPECT_EQ(*result, dir / c.written);
    const std::string bytes = read_file(*result);
    EXPECT_EQ(bytes.substr(0, 4), c.pdf ? "%PDF" : "MThd") << c.target;
  }
  EXPECT_FALSE(fs::exists(dir / "loop.midi"));
}

TEST(ExportFiles, TargetsWithoutAFileNameFailBeforeWriting) {
  TempDir dir;
  fs::create_directory(dir / "sub");
  for (const fs::path& target : {fs::path("/"), dir / "sub" / "..", dir / "sub" / "."}) {
    const auto pdf = export_pdf(two_hit_score(), target);
    ASSERT_FALSE(pdf) << target;
    EXPECT_EQ(pdf.error(), "export output must name a file");
    const auto midi = export_midi(two_hit_score(), target);
    ASSERT_FALSE(midi) << target;
    EXPECT_EQ(midi.error(), "export output must name a file");
  }
  EXPECT_TRUE(fs::is_empty(dir / "sub"));
}

TEST(ExportFiles, ForcedNameNeverReplacesAFileThatWasNotChosen) {
  TempDir dir;
  write_file(dir / "notes.pdf", "keep me");
  write_file(dir / "notes.txt", "text");
  const auto refused = export_pdf(two_hit_score(), dir / "notes.txt");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            "Export stopped: notes.pdf already exists and was not the file chosen; choose that file to replace it.");
  EXPECT_EQ(read_file(dir / "notes.pdf"), "keep me");
  EXPECT_EQ(read_file(dir / "notes.txt"), "text");

  // Choosing the file itself is the confirmation.
  const auto replaced = export_pdf(two_hit_score(), dir / "notes.pdf");
  ASSERT_TRUE(replaced) << replaced.error();
  EXPECT_EQ(read_file(dir / "notes.pdf").substr(0, 4), "%PDF");
}

TEST(ExportFiles, ExportsTheNormalizedCopyAndLeavesTheCallersScore) {
  TempDir dir;
  score_core::DrumScore wild = two_hit_score();
  wild.tempo_bpm = 1000.0f;
  wild.time_signature = {3, 5};
  wild.events[0].velocity = 0;
  const score_core::DrumScore before = wild;

  const auto written = export_midi(wild, dir / "wild");
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(wild, before);
  score_core::DrumScore normalized = wild;
  normalized.normalize();
  const auto expected = midi_core::export_drum_midi(normalized);
  ASSERT_TRUE(expected);
  const std::string bytes = read_file(*written);
  EXPECT_EQ(bytes, std::string(expected->begin(), expected->end()));

  const auto pdf = export_pdf(wild, dir / "wild");
  ASSERT_TRUE(pdf) << pdf.error();
  EXPECT_EQ(wild, before);
}

TEST(ExportFiles, ATargetThatIsAFolderIsNotReplaced) {
  TempDir dir;
  fs::create_directory(dir / "take.pdf");
  const auto result = export_pdf(two_hit_score(), dir / "take.pdf");
  ASSERT_FALSE(result);
  EXPECT_TRUE(fs::is_directory(dir / "take.pdf"));
}

}  // namespace
}  // namespace tolvane_engine
