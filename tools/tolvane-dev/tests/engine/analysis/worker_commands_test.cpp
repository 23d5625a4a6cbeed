// tolvane-dev transcribe, save, open, the exports and the MIDI import end to end: real decoding,
// detection, bundle, export and import jobs.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include <nlohmann/json.hpp>

#include "tolvane_testing/fixtures.hpp"
#include "tolvane_testing/hostile_files.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using tolvane_testing::shell_quote;

// The result is a shell command prefix: env sets both variables for the child process only, and
// callers append a space and the subcommand. The model path must stay equal to the one in the
// lookup text that the transcribe test expects, or its detail strings no longer match.
std::string dev() {
  // No model can be found: the lookup text is then fixed.
  return "env TOLVANE_HTDEMUCS_ORT_MODEL_PATH=/nonexistent/htdemucs_ft_drums.onnx LSAN_OPTIONS=suppressions=" +
         shell_quote((tolvane_testing::source_dir() / "scripts/lsan.supp").string()) + " " +
         shell_quote((tolvane_testing::bin_dir() / "tolvane-dev").string());
}

// A rock groove rendered by FluidSynth, repeated to `seconds`, after `lead_beats` of silence.
fs::path render_groove(const fs::path& dir, int seconds, int lead_beats = 0) {
  // The file names are fixed, so a second render into the same directory overwrites the first; the
  // cancel test gives its short reference a directory of its own. The base name also matters,
  // since the transcribe test expects "groove" as the score title.
  const fs::path mid = dir / "groove.mid";
  const fs::path wav = dir / "groove.wav";
  // At 480 ticks per beat, 240 ticks are an eighth note, which lasts 300 ms at 100 BPM, so
  // `seconds` * 100 // 30 gives the number of eighths: 12 s makes 40. Each eighth gets a hi-hat,
  // with a kick on beats 1 and 3 and a snare on 2 and 4. MIDI times are deltas, so hits on one
  // tick follow each other with a delta of 0, and the first delta carries the lead-in silence.
  const auto made = tolvane_testing::run_python(
      "import sys, mido\n"
      "m = mido.MidiFile(type=1, ticks_per_beat=480)\n"
      "t = mido.MidiTrack(); m.tracks.append(t)\n"
      "t.append(mido.MetaMessage('set_tempo', tempo=mido.bpm2tempo(100)))\n"
      "hits = []\n"
      "for e in range(int(sys.argv[2]) * 100 // 30):\n"
      "    at = e * 240 + int(sys.argv[3]) * 480\n"
      "    hits.append((at, 42, 80))\n"
      "    if e % 8 in (0, 4): hits.append((at, 36, 110))\n"
      "    if e % 8 in (2, 6): hits.append((at, 38, 105))\n"
      "now = 0\n"
      "for tick, note, vel in hits:\n"
      "    t.append(mido.Message('note_on', channel=9, note=note, velocity=vel, time=tick - now)); now = tick\n"
      "    t.append(mido.Message('note_off', channel=9, note=note, velocity=0, time=0))\n"
      "m.save(sys.argv[1])\n",
      {mid.string(), std::to_string(seconds), std::to_string(lead_beats)});
  // EXPECT is used because a gtest ASSERT returns without a value and so does not compile in a
  // function that returns a path. After a failure the path still comes back, and the caller's own
  // checks go on from there.
  EXPECT_EQ(made.exit_code, 0) << made.err;
  // Reverb and chorus are switched off, so hits stay dry and their onsets are not blurred by
  // effects. The sound font must be installed at this fixed path.
  const auto rendered = tolvane_testing::run("fluidsynth -ni -q -R 0 -C 0 -g 0.8 -r 44100 -F " + shell_quote(wav.string()) +
                                             " /usr/share/sounds/sf2/FluidR3_GM.sf2 " + shell_quote(mid.string()));
  EXPECT_EQ(rendered.exit_code, 0) << rendered.err;
  return wav;
}

// Parses output that holds one JSON value per line. A line that is not JSON throws, which fails
// the test, and empty output gives an empty vector, so check the exit code or the size before
// using back().
std::vector<json> lines_of(const std::string& out) {
  std::vector<json> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
  return lines;
}

// Runs the same groove with and without --stem, and checks the whole list of stages, the order of
// the events and the final score summary.
TEST(WorkerCommands, TranscribeShowsRisingStagesAndEndsWithTheScore) {
  tolvane_testing::TempDir dir;
  const fs::path wav = render_groove(dir.path(), 12);
  struct Case {
    const char* flags;
    std::vector<std::string> stages;
    std::string detail;
  };
  const std::string lookup = "TOLVANE_HTDEMUCS_ORT_MODEL_PATH does not point to a model file: /nonexistent/htdemucs_ft_drums.onnx";
  // With --stem the input is taken as the drum stem and separation is skipped, which gives four
  // stages. Without it the tool tries to separate, finds no model and goes on with the full mix,
  // which adds two stages and a longer detail text. Both runs must still end with a score.
  const Case cases[] = {
      {" --stem",
       {"Decoding audio file", "Detecting and classifying drum hits", "Spelling measures, voices, rests, and beams",
        "Editable drum score ready"},
       "Analyzed supplied drum stem directly. " + lookup},
      {"",
       {"Decoding audio file", "Separating drum stem locally", "Drum separation unavailable: analysing the full mix",
        "Detecting and classifying drum hits",
        "Spelling measures, voices, rests, and beams", "Editable drum score ready"},
       "Drum separation unavailable (HTDemucs drum separation model is not installed. " + lookup +
           "); analyzed full mix with confidence markers."},
  };
  for (const Case& c : cases) {
    const auto r = tolvane_testing::run(dev() + " transcribe " + shell_quote(wav.string()) + c.flags);
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    const auto lines = lines_of(r.out);
    std::vector<std::string> stages;
    // Starting below zero lets the first fraction be 0. The comparison is strict, so two progress
    // lines with the same fraction fail the test.
    double last = -1.0;
    for (const auto& line : lines) {
      // Other events, such as audio_decoded, are mixed in with the progress lines and carry no
      // stage to compare.
      if (line["event"] != "progress") continue;
      stages.push_back(line["stage"]);
      EXPECT_GT(line["fraction"].get<double>(), last) << line;
      last = line["fraction"].get<double>();
    }
    EXPECT_EQ(stages, c.stages) << c.flags;
    // Exactly one line, the decoding progress, comes before this event. The cancel test relies on
    // the same position when it takes its times.
    EXPECT_EQ(lines[1]["event"], "audio_decoded");
    const json& done = lines.back();
    ASSERT_EQ(done["event"], "transcribed") << done;
    EXPECT_EQ(done["modelStatus"]["detail"], c.detail);
    EXPECT_EQ(done["modelStatus"]["available"], false);
    EXPECT_TRUE(done["stems"].is_null());
    // Twelve seconds hold 40 hi-hats, 10 kicks and 10 snares. The bound of 40 leaves room for hits
    // that detection misses or merges, while a mostly empty score still fails.
    EXPECT_GE(done["score"]["events"].get<int>(), 40);
    EXPECT_EQ(done["score"]["title"], "groove");
    EXPECT_EQ(done["grid"], "1/16");
    EXPECT_LE(done["score"]["barOneMs"].get<int>(), 5) << "the groove starts on its first sample";
  }
}

// Checks that silence before the music moves bar 1 and leaves the tempo and the meter as they are.
TEST(WorkerCommands, AnalyzeShowsBarOneAndTheGrid) {
  tolvane_testing::TempDir dir;
  // Three beats of silence at 100 BPM: the first downbeat is at 1.8 s.
  const fs::path wav = render_groove(dir.path(), 8, 3);
  const auto r = tolvane_testing::run(dev() + " analyze " + shell_quote(wav.string()));
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  // Unlike transcribe, analyze prints a single JSON document, so the whole output is parsed at
  // once.
  const json out = json::parse(r.out);
  EXPECT_NEAR(out["tempoBpm"].get<double>(), 100.0, 0.05);
  EXPECT_EQ(out["timeSignature"], "4/4");
  // Three beats of 600 ms make 1800 ms. The 15 ms of slack is for onset detection, and is far less
  // than the 300 ms between two eighths, so bar 1 placed on a neighbouring hit would fail.
  EXPECT_NEAR(out["barOneMs"].get<double>(), 1800.0, 15.0);
  EXPECT_EQ(out["grid"], "1/16");
}

// Measures the cancel against the speed of this machine instead of a fixed limit, so a slow or
// busy machine does not fail the test by itself.
TEST(WorkerCommands, CancellingMidwayEndsWithCancelledSoon) {
  tolvane_testing::TempDir dir;
  // A tenth of the groove, transcribed now under this machine's load, measures what the cancel
  // cuts short: the analysis of the whole groove takes about ten times as long.
  fs::create_directories(dir / "tenth");
  const auto reference = tolvane_testing::run(dev() + " transcribe " +
                                              shell_quote(render_groove(dir / "tenth", 24).string()) + " --stem");
  const auto reference_lines = lines_of(reference.out);
  // The size is checked first because the lines below index the second and the last entry.
  ASSERT_GE(reference_lines.size(), 3u) << reference.out << reference.err;
  ASSERT_EQ(reference_lines[1]["event"], "audio_decoded");
  ASSERT_EQ(reference_lines.back()["event"], "transcribed");
  // Subtracting the time of audio_decoded leaves decoding out of the measure. If the 24 s
  // reference needs 900 ms after decoding, the 240 s groove is taken to need 9000 ms, and the
  // cancelled run must then stop within 4500 ms.
  const int whole_analysis_ms =
      10 * (reference_lines.back()["elapsedMs"].get<int>() - reference_lines[1]["elapsedMs"].get<int>());

  const fs::path wav = render_groove(dir.path(), 240);
  // The cancel comes 300 ms after decoding, well before the detection of 240 s of audio ends.
  const auto r = tolvane_testing::run(dev() + " transcribe " + shell_quote(wav.string()) + " --stem --cancel-after-ms 300");
  const auto lines = lines_of(r.out);
  ASSERT_GE(lines.size(), 3u) << r.out << r.err;
  ASSERT_EQ(lines[1]["event"], "audio_decoded");
  const json& last = lines.back();
  // Were detection to finish before the cancel took effect, the last event would be different and
  // the test would stop here, before reading a field that belongs to the cancelled event.
  ASSERT_EQ(last["event"], "cancelled") << r.out;
  EXPECT_LT(last["sinceCancelMs"].get<int>(), whole_analysis_ms / 2) << "whole analysis " << whole_analysis_ms << " ms";
  // A cancelled job counts as a failure for the calling script, although its last line is a
  // regular event.
  EXPECT_EQ(r.exit_code, 1);
}

// Follows one project through three processes: save transcribes and writes the bundle, open reads
// it back, and a second save takes the bundle itself as input.
TEST(WorkerCommands, SaveThenOpenRoundTripsTheTranscribedProject) {
  tolvane_testing::TempDir dir;
  const fs::path wav = render_groove(dir.path(), 6);
  // The target is given without an extension, and the path reported below shows that save adds
  // .tolv.
  const auto saved = tolvane_testing::run(dev() + " save " + shell_quote(wav.string()) + " " +
                                          shell_quote((dir / "take").string()));
  ASSERT_EQ(saved.exit_code, 0) << saved.out << saved.err;
  // The line is copied out of the vector. A reference to back() would dangle, because the
  // temporary vector is gone at the end of the statement.
  const json saved_line = lines_of(saved.out).back();
  ASSERT_EQ(saved_line["event"], "project_saved") << saved.out;
  EXPECT_EQ(saved_line["path"], (dir / "take.tolv").string());

  const auto opened = tolvane_testing::run(dev() + " open " + shell_quote((dir / "take.tolv").string()));
  ASSERT_EQ(opened.exit_code, 0) << opened.out << opened.err;
  const json opened_line = lines_of(opened.out).back();
  ASSERT_EQ(opened_line["event"], "project_opened") << opened.out;
  EXPECT_EQ(opened_line["bundle"], true);
  // save prints the transcription's events on its way to the bundle, so its own output gives the
  // event count that the opened project must show.
  for (const json& line : lines_of(saved.out)) {
    if (line["event"] == "transcribed") {
      EXPECT_EQ(opened_line["score"]["events"], line["score"]["events"]);
    }
  }
  EXPECT_FALSE(opened_line["audio"].is_null());
  // The opened bundle's full-mix track is not a stem: it saves again as the window's Save As does.
  const auto again = tolvane_testing::run(dev() + " save " + shell_quote((dir / "take.tolv").string()) + " " +
                                          shell_quote((dir / "again.tolv").string()));
  ASSERT_EQ(again.exit_code, 0) << again.out << again.err;
  EXPECT_EQ(lines_of(again.out).back()["event"], "project_saved") << again.out;
}

TEST(WorkerCommands, OpenPrintsAFileNameThatIsNotUtf8Lossily) {
  tolvane_testing::TempDir dir;
  // As long as the demo's stems, which a bundle's source never is shorter than.
  ASSERT_EQ(tolvane_testing::run("sox -n -r 44100 -c 2 -b 16 " + shell_quote((dir / "tone.wav").string()) +
                                 " synth 20 sine 220")
                .exit_code,
            0);
  // The file gets such a name after the save, as files from elsewhere do.
  const auto saved = tolvane_testing::run(dev() + " project-save-demo " + shell_quote((dir / "take.tolv").string()) +
                                          " --source " + shell_quote((dir / "tone.wav").string()));
  ASSERT_EQ(saved.exit_code, 0) << saved.err;
  // The byte 0xFF cannot occur in UTF-8, yet a Linux file name may hold it. The hex escape ends at
  // the dot, which is not a hex digit, so the extension stays intact.
  const fs::path bundle = dir / "take\xff.tolv";
  fs::rename(dir / "take.tolv", bundle);
  const auto opened = tolvane_testing::run(dev() + " open " + shell_quote(bundle.string()));
  ASSERT_EQ(opened.exit_code, 0) << opened.out << opened.err;
  const json last = lines_of(opened.out).back();
  EXPECT_EQ(last["event"], "project_opened");
  // The three bytes EF BF BD are U+FFFD, the replacement character, which stands in for the one
  // bad byte. The printed path is therefore valid JSON text but no longer names the file on disk.
  EXPECT_EQ(last["path"], (dir / "take\xEF\xBF\xBD.tolv").string());
}

// The exports go through the export service (forced extension, no silent replacement) and the
// import through the worker's job (a FIFO is refused instead of read without end).
TEST(WorkerCommands, ExportAndImportCommandsRunTheApplicationsServices) {
  // The steps build on each other: the exported MIDI file is imported, and the score printed by
  // the import becomes the input of the pdf command.
  tolvane_testing::TempDir dir;
  const auto run = [&](const std::string& args) { return tolvane_testing::run(dev() + " " + args); };
  const auto quoted = [&](const char* name) { return shell_quote((dir / name).string()); };

  const auto midi = run("midi-export-demo " + quoted("demo"));
  ASSERT_EQ(midi.exit_code, 0) << midi.err;
  const json midi_line = json::parse(midi.out);
  // The name was given without an extension, so this also checks that the export adds .mid and
  // reports the path it really wrote.
  EXPECT_EQ(midi_line["path"], (dir / "demo.mid").string());
  EXPECT_EQ(midi_line["bytes"], fs::file_size(dir / "demo.mid"));

  const auto imported = run("midi-import " + quoted("demo.mid"));
  ASSERT_EQ(imported.exit_code, 0) << imported.err;
  const json score = json::parse(imported.out);
  EXPECT_EQ(score["title"], "demo");
  // The import prints the events themselves as an array while the export prints only their number,
  // so a size is compared with a count.
  EXPECT_EQ(score["events"].size(), midi_line["events"].get<std::size_t>());
  // The pdf case below reads this file, so it must be written before the cases run.
  tolvane_testing::write_file(dir / "score.json", imported.out);

  struct Case {
    std::string args;
    const char* written;
  };
  // One case names its target without an extension and the other with it. Both must end in a
  // single .pdf.
  const Case sheets[] = {{"pdf-demo " + quoted("sheet"), "sheet.pdf"},
                         {"pdf " + quoted("score.json") + " " + quoted("score.pdf"), "score.pdf"}};
  for (const Case& c : sheets) {
    const auto r = run(c.args);
    ASSERT_EQ(r.exit_code, 0) << c.args << ": " << r.err;
    const json line = json::parse(r.out);
    EXPECT_EQ(line["path"], (dir / c.written).string());
    EXPECT_EQ(line["bytes"], fs::file_size(dir / c.written));
    EXPECT_EQ(line["pages"], 1);
    // A PDF file begins with these five bytes, so this tells a real document from an empty or
    // wrongly typed file of the reported size.
    EXPECT_EQ(tolvane_testing::read_file(dir / c.written).substr(0, 5), "%PDF-");
  }

  // The commands below ask for kept.txt, and the forced extension turns that into these two
  // existing files. The user did not choose them, so they must not be replaced.
  tolvane_testing::write_file(dir / "kept.pdf", "someone else's sheet");
  tolvane_testing::write_file(dir / "kept.mid", "someone else's groove");
  struct Refusal {
    std::string args;
    std::string text;
  };
  const fs::path fifo = tolvane_testing::make_fifo(dir.path(), "pipe.mid");
  // The whole of stderr is compared, including the final line break. The texts differ in their
  // start: pdf-demo prints the message bare, and the other two put the tool's name before it.
  const Refusal refusals[] = {
      {"pdf-demo " + quoted("kept.txt"),
       "Export stopped: kept.pdf already exists and was not the file chosen; choose that file to replace it.\n"},
      {"midi-export-demo " + quoted("kept.txt"),
       "tolvane-dev: Export stopped: kept.mid already exists and was not the file chosen; choose that file to "
       "replace it.\n"},
      {"midi-import " + shell_quote(fifo.string()), "tolvane-dev: Could not import pipe.mid: it is not a regular file.\n"},
  };
  for (const Refusal& c : refusals) {
    const auto r = run(c.args);
    EXPECT_EQ(r.exit_code, 1) << c.args;
    EXPECT_EQ(r.err, c.text) << c.args;
  }
  // A refusal must come before anything is written: both files keep their content, and nothing
  // appears under the name that was asked for.
  EXPECT_EQ(tolvane_testing::read_file(dir / "kept.pdf"), "someone else's sheet");
  EXPECT_EQ(tolvane_testing::read_file(dir / "kept.mid"), "someone else's groove");
  EXPECT_FALSE(fs::exists(dir / "kept.txt"));
}

}  // namespace
