/*
 * Checks the path from a score and a chosen target to a file on disk, for PDF and MIDI alike. The
 * target's extension is forced first, and the result is either the path really written or an error
 * message. Most tests write into a temporary folder and then look at both the result and the
 * folder, since a refusal must leave existing files as they were. The last test runs its exports
 * in child processes, so that the memory each one takes can be measured.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "midi_core/drum_export.hpp"
#include "tolvane_engine/export/export_service.hpp"
#include "tolvane_testing/child_process.hpp"
#include "tolvane_testing/fixtures.hpp"

namespace tolvane_engine {
namespace {

namespace fs = std::filesystem;
using tolvane_testing::read_file;
using tolvane_testing::TempDir;
using tolvane_testing::write_file;

// Two hits 500 ms apart, already normalized: enough content for either format where the test is
// about paths and files, not music.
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
  // Only the last suffix counts: archive.tar.gz keeps .tar, and the dots in the folder v1.2 are
  // left alone. A leading dot starts a name, not an extension, so .hidden gains .pdf. The root and
  // .. have no file name to extend and come back unchanged. The byte 0xff is no letter, so .p\xff
  // differs from .pdf and is replaced.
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
    // The caller learns the forced name from the result: asking for loop.midi returns loop.mid.
    EXPECT_EQ(*result, dir / c.written);
    const std::string bytes = read_file(*result);
    EXPECT_EQ(bytes.substr(0, 4), c.pdf ? "%PDF" : "MThd") << c.target;
  }
  // Nothing may be left under the name that was asked for when the extension was changed.
  EXPECT_FALSE(fs::exists(dir / "loop.midi"));
}

TEST(ExportFiles, TargetsWithoutAFileNameFailBeforeWriting) {
  TempDir dir;
  fs::create_directory(dir / "sub");
  // The folder sub exists, so these targets fail for their last component alone, not for a missing
  // directory. Joining paths does not resolve the dots, so the exporter receives them as written.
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

// Names copied from older systems may be in another encoding: exported under the name chosen,
// as a save writes them.
TEST(ExportFiles, ANameInAnotherEncodingIsWrittenAsChosen) {
  TempDir dir;
  struct Case {
    const char* target;
    bool pdf;
  };
  // The byte 0xe9 followed by a dot, a letter or the end is not valid UTF-8, so a conversion to
  // text on the way could fail or change the name. The third case has no extension and also shows
  // that adding one keeps the other bytes.
  const Case cases[] = {{"caf\xe9.pdf", true}, {"caf\xe9.mid", false}, {"t\xe9l\xe9", true}};
  for (const Case& c : cases) {
    const auto result = c.pdf ? export_pdf(two_hit_score(), dir / c.target) : export_midi(two_hit_score(), dir / c.target);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(read_file(*result).substr(0, 4), c.pdf ? "%PDF" : "MThd");
  }
  EXPECT_TRUE(fs::exists(dir / "caf\xe9.pdf"));
  EXPECT_TRUE(fs::exists(dir / "caf\xe9.mid"));
  EXPECT_TRUE(fs::exists(dir / "t\xe9l\xe9.pdf"));
}

TEST(ExportFiles, ForcedNameNeverReplacesAFileThatWasNotChosen) {
  TempDir dir;
  write_file(dir / "notes.pdf", "keep me");
  write_file(dir / "notes.txt", "text");
  // The target notes.txt turns into notes.pdf, which exists and differs from the choice, so both
  // files must survive.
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
  // Values a MIDI file cannot carry as they stand: a time signature's denominator is stored as a
  // power of two, which 5 is not, and a note-on with velocity 0 means note-off.
  wild.tempo_bpm = 1000.0f;
  wild.time_signature = {3, 5};
  wild.events[0].velocity = 0;
  // Taken before the exports, so the comparisons below catch a change to any compared field of the
  // caller's score.
  const score_core::DrumScore before = wild;

  const auto written = export_midi(wild, dir / "wild");
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(wild, before);
  score_core::DrumScore normalized = wild;
  normalized.normalize();
  // The expected bytes come from normalizing a copy here and encoding it directly, so the file
  // must match that byte for byte.
  const auto expected = midi_core::export_drum_midi(normalized);
  ASSERT_TRUE(expected);
  const std::string bytes = read_file(*written);
  EXPECT_EQ(bytes, std::string(expected->begin(), expected->end()));

  // The same target yields wild.pdf this time, beside wild.mid, so the two exports do not collide.
  const auto pdf = export_pdf(wild, dir / "wild");
  ASSERT_TRUE(pdf) << pdf.error();
  EXPECT_EQ(wild, before);
}

TEST(ExportFiles, ATargetThatIsAFolderIsNotReplaced) {
  TempDir dir;
  // The folder already carries the forced extension, so the chosen and the written path are equal
  // and the refusal for an unchosen file does not apply. The test requires a failure but leaves
  // its wording open.
  fs::create_directory(dir / "take.pdf");
  const auto result = export_pdf(two_hit_score(), dir / "take.pdf");
  ASSERT_FALSE(result);
  EXPECT_TRUE(fs::is_directory(dir / "take.pdf"));
}

}  // namespace
// Scores whose times nothing checked: one hit at 2^63 ms or 10^12 ms, a span of 52,000 hours,
// one hit past the score limit. Each is refused with the sheet's limit before the speller or the
// pages are built, so the export costs next to nothing.
TEST(ExportFiles, AScoreBeyondTheSheetIsRefusedBeforeItCostsMemory) {
  TempDir dir;
  const auto hit = [](std::uint64_t at_ms) {
    return score_core::DrumScoreEvent::create("h" + std::to_string(at_ms), at_ms, 90, score_core::DrumKitPiece::Kick,
                                              score_core::DrumArticulation::Normal, 100, 1.0f,
                                              score_core::DrumEventSource::Midi);
  };
  // Leaves the score unnormalized, so the times reach the exporter exactly as given.
  const auto score_of = [&](std::vector<std::uint64_t> times) {
    score_core::DrumScore score;
    for (auto t : times) score.events.push_back(hit(t));
    return score;
  };
  score_core::DrumScore crowded;
  // The last hit falls at 60000 * 50 = 3,000,000 ms, which is 1500 bars of 2000 ms. That is far
  // below 10000 measures, so only the event limit can refuse this score.
  for (std::uint64_t i = 0; i < 60001; ++i) crowded.events.push_back(hit(i * 50));
  const std::string too_long = "drum score export failed: the score spans ";
  struct Case {
    const char* name;
    score_core::DrumScore score;
    std::string starts;
    std::string ends;
  };
  const Case cases[] = {
      {"a hit at 2^63 ms", score_of({std::uint64_t{1} << 63}), too_long, "; a drum sheet holds at most 10000 measures"},
      {"a hit at 10^12 ms", score_of({1000000000000}), too_long, "; a drum sheet holds at most 10000 measures"},
      {"52,000 hours", score_of({0, std::uint64_t{52000} * 3600 * 1000}), too_long,
       "; a drum sheet holds at most 10000 measures"},
      {"60,001 hits", crowded,
       "drum score export failed: the score holds 60001 events; a drum sheet holds at most 60000 events", ""},
  };
  // A child that does nothing still uses memory; its peak is subtracted below so that only the
  // export's own cost is judged.
  const long baseline_kb = tolvane_testing::run_in_child([] { return std::string(); }).peak_kb;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Peak memory never falls within a process, so each case needs a child of its own. The child
    // can only hand back text, so success is reported as a word that matches none of the expected
    // errors.
    const auto outcome = tolvane_testing::run_in_child([&] {
      auto written = export_pdf(c.score, dir / "sheet.pdf");
      return written ? std::string("written") : written.error();
    });
    // Checked first, because a child that crashed or was killed has no meaningful text or peak to
    // compare.
    ASSERT_TRUE(outcome.exited);
    EXPECT_TRUE(outcome.text.starts_with(c.starts) && outcome.text.ends_with(c.ends)) << outcome.text;
    // The limit is 100 * 1024 kB, or 100 MiB, over the idle child.
    EXPECT_LT(outcome.peak_kb - baseline_kb, 100 * 1024) << "kB above a child that does nothing";
  }
  // The children share the parent's file system, so a sheet written by any of them would show up
  // here.
  EXPECT_FALSE(fs::exists(dir / "sheet.pdf"));
}

}  // namespace tolvane_engine
