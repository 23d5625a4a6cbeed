/*
 * Runs the acceptance smoke export into fresh temporary folders and checks what it leaves there.
 * The call takes an existing folder and gives back either the report text or an error message. The
 * tests compare that text with report.json on disk and with counts taken from the demo score, then
 * hand the PDF and the MIDI file to outside readers.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "tolvane_engine/domain/demo_project.hpp"
#include "tolvane_engine/export/acceptance_smoke.hpp"
#include "tolvane_testing/fixtures.hpp"

namespace tolvane_engine {
namespace {

namespace fs = std::filesystem;
using tolvane_testing::TempDir;

TEST(AcceptanceSmoke, MissingFolderNamesThePath) {
  TempDir dir;
  const auto result = run_acceptance_smoke(dir / "absent");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Output directory does not exist: " + (dir / "absent").string());
  // A refused run must not create the missing folder either, so the parent stays empty.
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(AcceptanceSmoke, WritesExactlyThreeFilesAndReturnsTheReport) {
  TempDir dir;
  const auto result = run_acceptance_smoke(dir.path());
  ASSERT_TRUE(result) << result.error();

  // Directory order is unspecified, hence the set; comparing it whole also catches a leftover
  // temporary file.
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) names.insert(entry.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"groove.mid", "groove.pdf", "report.json"}));
  EXPECT_EQ(tolvane_testing::read_file(dir / "report.json"), *result);

  // Both counts follow the demo score, but the version is literal and must be edited here when the
  // report's version changes.
  const score_core::DrumScore demo = build_demo_score();
  const std::string expected = "{\n  \"events\": " + std::to_string(demo.events.size()) +
                               ",\n  \"measures\": " + std::to_string(demo.measure_count()) +
                               ",\n  \"midi\": \"groove.mid\",\n  \"pdf\": \"groove.pdf\",\n"
                               "  \"product\": \"tolvane\",\n  \"schema\": \"tolvane.acceptance-smoke.v1\",\n"
                               "  \"version\": \"0.1.12\"\n}";
  EXPECT_EQ(*result, expected);
}

TEST(AcceptanceSmoke, FilesPassTheirReaders) {
  TempDir dir;
  ASSERT_TRUE(run_acceptance_smoke(dir.path()));
  const auto qpdf = tolvane_testing::run("qpdf --check " + tolvane_testing::shell_quote((dir / "groove.pdf").string()));
  EXPECT_EQ(qpdf.exit_code, 0) << qpdf.out << qpdf.err;

  const auto mido = tolvane_testing::run_python(
      "import sys, mido\n"
      "m = mido.MidiFile(sys.argv[1])\n"
      "chans = sorted({msg.channel for t in m.tracks for msg in t if msg.type == 'note_on'})\n"
      "print(m.type, m.ticks_per_beat, chans)\n",
      {(dir / "groove.mid").string()});
  ASSERT_EQ(mido.exit_code, 0) << mido.err;
  // Type 1, 480 ticks per quarter note; mido counts channels from zero, so 9 is MIDI channel 10,
  // the percussion channel.
  EXPECT_EQ(mido.out, "1 480 [9]\n");
}

TEST(AcceptanceSmoke, RunsAgainIntoTheSameFolder) {
  TempDir dir;
  const auto first = run_acceptance_smoke(dir.path());
  // The second run finds the first one's files in place and must still succeed with an identical
  // report.
  const auto second = run_acceptance_smoke(dir.path());
  ASSERT_TRUE(first);
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(*first, *second);
}

}  // namespace
}  // namespace tolvane_engine
