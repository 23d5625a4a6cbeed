/*
 * Submits jobs to a worker with stubbed analysis and compares the events that come back: progress
 * texts and fractions first, then the event that ends the job. Input files are made in a temporary
 * folder, some with sox or Python, some byte by byte. Since collect_until_done stops at the end of
 * a job, one worker can serve several cases in turn. MIDI import and the wording of failures are
 * also tested directly, without a worker.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "base_core/application_limits.hpp"
#include "tolvane_engine/project/bundle_save.hpp"
#include "tolvane_engine/worker/background_worker.hpp"
#include "tolvane_engine/worker/failure_text.hpp"
#include "tolvane_engine/worker/midi_import.hpp"
#include "tolvane_testing/fixtures.hpp"
#include "worker_test_support.hpp"

namespace tolvane_engine {
namespace {

namespace fs = std::filesystem;
using tolvane_testing::TempDir;
using worker_test::collect_until_done;
using worker_test::progress_of;

using Stages = std::vector<std::pair<std::string, float>>;

// Uses EXPECT because gtest's ASSERT macros return without a value and so compile only in
// functions returning void.
BackgroundWorker stub_worker() {
  auto worker = spawn_worker({}, worker_test::stub_services());
  EXPECT_TRUE(worker);
  return std::move(*worker);
}

// Writes half a second of a 440 Hz tone, mono, 16 bit: 22,050 frames at 44.1 kHz. It needs sox on
// the machine. An ASSERT in a helper ends the helper and not the test that called it.
void make_wav(const fs::path& path) {
  const auto made = tolvane_testing::run("sox -n -r 44100 -c 1 -b 16 " + tolvane_testing::shell_quote(path.string()) +
                                         " synth 0.5 sine 440");
  ASSERT_EQ(made.exit_code, 0) << made.err;
}

// Reduces each event to the index of its variant alternative, so that a whole run can be compared
// with a short list and an extra, missing or misplaced event shows up.
std::vector<std::size_t> kinds_of(const std::vector<WorkerEvent>& events) {
  std::vector<std::size_t> out;
  for (const auto& e : events) out.push_back(e.body.index());
  return out;
}

// The variant index of event type T, found by putting a default T into an event and asking for its
// index. Expected lists built from it stay right when the alternatives are reordered. T must be
// default constructible.
template <class T>
const std::size_t kind = [] {
  WorkerEvent probe{{}, T{}};
  return probe.body.index();
}();

TEST(JobRunner, DecodeJobsEndAsTheirFlagsSay) {
  TempDir dir;
  make_wav(dir / "take.wav");
  // The name promises audio and the content is not, so the failure has to come from decoding and
  // not from the extension.
  tolvane_testing::write_file(dir / "noise.wav", "not audio at all");
  struct Case {
    const char* name;
    const char* file;
    bool analyse;
    bool cancel_first;
    std::vector<std::size_t> kinds;
  };
  const std::size_t progress = kind<event::Progress>;
  const std::size_t decoded = kind<event::AudioDecoded>;
  // Without analysis the job closes with Finished after the decoded audio; with it, the analysis
  // brings its own end. A failure or a cancel ends the job before AudioDecoded. Even the job
  // cancelled before it is submitted sends its first progress report, so the cancel is noticed
  // after that.
  const Case cases[] = {
      {"decode only", "take.wav", false, false, {progress, decoded, kind<event::Finished>}},
      {"unreadable", "noise.wav", true, false, {progress, kind<event::Failed>}},
      {"cancelled while decoding", "take.wav", true, true, {progress, kind<event::Cancelled>}},
  };
  for (const Case& c : cases) {
    auto worker = stub_worker();
    job::DecodeAudio job;
    job.path = dir / c.file;
    job.analyse = c.analyse;
    if (c.cancel_first) job.cancel.cancel();
    ASSERT_TRUE(worker.submit(WorkerRequest{{}, std::move(job)}));
    const auto events = collect_until_done(worker);
    EXPECT_EQ(kinds_of(events), c.kinds) << c.name;
    EXPECT_EQ(progress_of(events).front(), (std::pair<std::string, float>{"Decoding audio file", 0.06f})) << c.name;
    // Only the unreadable file ends in Failed, so the text is checked for that case alone.
    if (const auto* failed = std::get_if<event::Failed>(&events.back().body)) {
      EXPECT_EQ(failed->message, "Could not open noise.wav: it is not audio in a format Tolvane reads.");
    }
  }
}

TEST(JobRunner, DecodeThenTranscribeScalesTheAnalysisAfterDecoding) {
  TempDir dir;
  make_wav(dir / "Groove Take.wav");
  auto worker = stub_worker();
  job::DecodeAudio job;
  job.path = dir / "Groove Take.wav";
  job.analyse = true;
  job.input_kind = InputKind::DrumStem;
  ASSERT_TRUE(worker.submit(WorkerRequest{{}, std::move(job)}));
  const auto events = collect_until_done(worker);
  // Decoding owns the first 0.08 of the bar, and an analysis fraction f is shown as 0.08 + 0.92 *
  // f: 0.6 becomes 0.632, 0.84 becomes 0.8528, and 1.0 stays 1.0. The pairs are compared exactly,
  // so the expected values are computed in float by the same formula.
  const Stages expected = {{"Decoding audio file", 0.06f},
                           {"Detecting and classifying drum hits", 0.08f + 0.92f * 0.6f},
                           {"Spelling measures, voices, rests, and beams", 0.08f + 0.92f * 0.84f},
                           {"Editable drum score ready", 1.0f}};
  EXPECT_EQ(progress_of(events), expected);
  // The decoded audio is sent before the analysis starts, as the second event, and carries the
  // input kind given with the job.
  ASSERT_TRUE(std::holds_alternative<event::AudioDecoded>(events[1].body));
  EXPECT_EQ(std::get<event::AudioDecoded>(events[1].body).input_kind, InputKind::DrumStem);
  ASSERT_TRUE(std::holds_alternative<event::Transcribed>(events.back().body));
  // The job was given no title, so the score takes the file name without its extension.
  EXPECT_EQ(std::get<event::Transcribed>(events.back().body).result.score.title, "Groove Take");
}

// The decode job rescales the analysis into what is left of its bar; the stage and the window
// numbers must come through untouched.
TEST(JobRunner, DecodeThenSeparateKeepsEachStageAndItsWindowNumbers) {
  TempDir dir;
  make_wav(dir / "song.wav");
  WorkerServices services = worker_test::stub_services();
  // With no resolved model the job would skip the stub below and analyse the full mix.
  services.resolve_model = [] { return base_core::expected<std::filesystem::path, std::string>("/m/model.onnx"); };
  services.analysis.separate = [](const pcm_core::AudioBuffer&, const std::filesystem::path&,
                                  const std::optional<onnx_core::OnnxRuntimeLocation>&, const base_core::CancelToken&,
                                  SeparationProgressCallback progress)
      -> base_core::expected<std::vector<demix_core::SeparatedStem>, std::string> {
    (*progress)(JobProgress{"Separating drum stem \xC2\xB7 window 2 of 5", 0.3f, JobStage::Separating, 2, 5});
    return std::vector<demix_core::SeparatedStem>{worker_test::stem(demix_core::StemKind::Kind::Drums)};
  };
  auto worker = spawn_worker({}, services);
  ASSERT_TRUE(worker);
  job::DecodeAudio job;
  job.path = dir / "song.wav";
  job.analyse = true;
  ASSERT_TRUE(worker->submit(WorkerRequest{{}, std::move(job)}));
  std::vector<JobProgress> got;
  for (const auto& e : collect_until_done(*worker)) {
    if (const auto* p = std::get_if<event::Progress>(&e.body)) got.push_back(*p);
  }
  // The parts of a progress report that must pass through the rescaling unchanged. The fraction,
  // which does change, is checked apart from them. The defaulted comparison lets whole vectors be
  // compared.
  struct Step {
    JobStage stage;
    std::uint32_t window, windows;
    bool operator==(const Step&) const = default;
  };
  std::vector<Step> steps;
  for (const auto& p : got) steps.push_back({p.stage, p.window, p.windows});
  // Only the report from the separation stub has window numbers; the others must show 0 of 0, so
  // numbers left over from an earlier stage would fail here. Spelling comes twice because the
  // closing report, the one at 1.0, keeps that stage.
  const std::vector<Step> expected = {{JobStage::Decoding, 0, 0},  {JobStage::Separating, 0, 0},
                                      {JobStage::Separating, 2, 5}, {JobStage::Detecting, 0, 0},
                                      {JobStage::Spelling, 0, 0},   {JobStage::Spelling, 0, 0}};
  EXPECT_EQ(steps, expected);
  ASSERT_EQ(got.size(), expected.size());
  // The stub's 0.3 lands at 0.08 + 0.92 * 0.3 = 0.356. EXPECT_FLOAT_EQ allows for rounding in the
  // last bits.
  EXPECT_FLOAT_EQ(got[2].fraction, 0.08f + 0.92f * 0.3f);
  EXPECT_EQ(got[2].text, "Separating drum stem \xC2\xB7 window 2 of 5");
}

TEST(JobRunner, TranscribeOfAMixWithoutModelFallsBackAndSaysWhy) {
  auto worker = stub_worker();
  // The input kind is left at its default, which asks for separation, and the stub services
  // resolve no model. That is not a failure of the job: it still ends in Transcribed, with the
  // reason kept in the result's model status.
  job::Transcribe job;
  job.audio = tolvane_engine::share_audio(worker_test::silence());
  job.title = "Mix";
  ASSERT_TRUE(worker.submit(WorkerRequest{{}, std::move(job)}));
  const auto events = collect_until_done(worker);
  // The second stage appears only on the fallback path; after it, the stages are those of a drum
  // stem.
  const Stages expected = {{"Separating drum stem locally", 0.1f},
                           {std::string(kFullMixStage), 0.55f},
                           {"Detecting and classifying drum hits", 0.6f},
                           {"Spelling measures, voices, rests, and beams", 0.84f},
                           {"Editable drum score ready", 1.0f}};
  EXPECT_EQ(progress_of(events), expected);
  ASSERT_TRUE(std::holds_alternative<event::Transcribed>(events.back().body));
  const auto& result = std::get<event::Transcribed>(events.back().body).result;
  EXPECT_FALSE(result.model_status.available);
  EXPECT_EQ(result.model_status.detail,
            "Drum separation unavailable (HTDemucs drum separation model is not installed. Could not find bundled "
            "HTDemucs FT Drums model (test).); analyzed full mix with confidence markers.");
  EXPECT_FALSE(result.stems);
}

TEST(JobRunner, ExportJobsReportStageKindAndWrittenPath) {
  TempDir dir;
  score_core::DrumScore score;
  score.events.push_back(worker_test::hit("a", 0, score_core::DrumKitPiece::Kick));
  struct Case {
    bool pdf;
    const char* target;
    const char* stage;
    const char* kind;
    const char* written;
  };
  // The written name can differ from the one asked for: "sheet" gains .pdf, and "beat.midi" has
  // its extension replaced by .mid. The event must report the path written.
  const Case cases[] = {{true, "sheet", "Engraving vector PDF drum sheet", "PDF", "sheet.pdf"},
                        {false, "beat.midi", "Rendering General MIDI Channel 10", "MIDI", "beat.mid"}};
  auto worker = stub_worker();
  for (const Case& c : cases) {
    WorkerRequest request{{}, job::ExportPdf{score, dir / c.target}};
    // The request starts as a PDF export and is replaced for the MIDI case; both jobs take the
    // same score and target.
    if (!c.pdf) request.job = job::ExportMidi{score, dir / c.target};
    ASSERT_TRUE(worker.submit(std::move(request)));
    const auto events = collect_until_done(worker);
    EXPECT_EQ(progress_of(events), (Stages{{c.stage, 0.40f}}));
    ASSERT_TRUE(std::holds_alternative<event::Exported>(events.back().body)) << c.kind;
    const auto& exported = std::get<event::Exported>(events.back().body);
    EXPECT_EQ(exported.kind, c.kind);
    EXPECT_EQ(exported.path, dir / c.written);
    EXPECT_TRUE(fs::exists(dir / c.written));
  }
  // The root path has no file name to write to, so the export is refused. It runs on the worker
  // that did the other exports.
  WorkerRequest refused{{}, job::ExportPdf{score, fs::path("/")}};
  ASSERT_TRUE(worker.submit(std::move(refused)));
  const auto events = collect_until_done(worker);
  ASSERT_TRUE(std::holds_alternative<event::Failed>(events.back().body));
  EXPECT_EQ(std::get<event::Failed>(events.back().body).message, "Could not export /: export output must name a file.");
}

TEST(JobRunner, SavesADocumentWhoseAudioExistsOnlyInMemory) {
  TempDir dir;
  auto worker = stub_worker();
  job::SaveProject job;
  job.project.project.session.input_kind = InputKind::AudioMix;
  job.project.project.session.score = score_core::DrumScore{};
  // The audio comes only from this buffer; the session gets no source path. The bundle must still
  // record a source in its manifest, with a name for it.
  job.memory_audio = tolvane_engine::share_audio(worker_test::silence());
  job.target = dir / "demo";
  ASSERT_TRUE(worker.submit(WorkerRequest{{}, std::move(job)}));
  const auto events = collect_until_done(worker);
  EXPECT_EQ(progress_of(events), (Stages{{"Packaging portable .tolv project", 0.35f}}));
  const auto* saved = std::get_if<event::ProjectSaved>(&events.back().body);
  ASSERT_TRUE(saved) << (std::holds_alternative<event::Failed>(events.back().body)
                             ? std::get<event::Failed>(events.back().body).message
                             : "");
  // The target "demo" had no extension, so the event must give the path with .tolv added.
  EXPECT_EQ(saved->saved.path, dir / "demo.tolv");
  ASSERT_TRUE(saved->saved.manifest.source);
  EXPECT_EQ(saved->saved.manifest.source->original_name, "Pocket Study.wav");
}

// Writes four drum notes with Python's mido, kick (36) and snare (38) in turn. Channel 9 counts
// from zero and is General MIDI's drum channel 10. Each note ends 80 ticks after it starts and the
// next starts 400 later, so hits are 480 ticks apart, which is one beat in this file.
void write_midi(const fs::path& path) {
  const auto made = tolvane_testing::run_python(
      "import sys, mido\n"
      "m = mido.MidiFile(type=1, ticks_per_beat=480)\n"
      "t = mido.MidiTrack(); m.tracks.append(t)\n"
      "for i in range(4):\n"
      "    t.append(mido.Message('note_on', channel=9, note=36 if i % 2 == 0 else 38, velocity=100, time=0 if i == 0 else 400))\n"
      "    t.append(mido.Message('note_off', channel=9, note=36 if i % 2 == 0 else 38, velocity=0, time=80))\n"
      "m.save(sys.argv[1])\n",
      {path.string()});
  ASSERT_EQ(made.exit_code, 0) << made.err;
}

TEST(ImportMidiDrums, TitlesByStemAndReportsReadAndParseFailures) {
  TempDir dir;
  write_midi(dir / "Backbeat.mid");
  // This name is not valid UTF-8, so its stem cannot serve as a title and the import uses its
  // default one.
  write_midi(dir / "\xff\xfe.mid");
  // Begins with the right chunk name, so the file is taken for MIDI and fails inside the parser.
  tolvane_testing::write_file(dir / "junk.mid", "MThd garbage");
  struct Case {
    fs::path path;
    std::string title;  // empty: failure expected
    std::string failure_prefix;
  };
  // These are the importer's bare reasons. The sentence that names the file is not part of them,
  // unlike in the messages of failed jobs.
  const Case cases[] = {
      {dir / "Backbeat.mid", "Backbeat", ""},
      {dir / "\xff\xfe.mid", "Imported Drum Groove", ""},
      {dir / "absent.mid", "", "The file does not exist."},
      {dir / "junk.mid", "", "midi parse failed: "},
  };
  for (const Case& c : cases) {
    auto score = import_midi_drums(c.path);
    if (c.title.empty()) {
      ASSERT_FALSE(score) << c.path;
      // rfind with position 0 matches at the start only, so this asks whether the error begins
      // with the prefix; what the parser says after it is left open.
      EXPECT_EQ(score.error().rfind(c.failure_prefix, 0), 0u) << score.error();
      continue;
    }
    ASSERT_TRUE(score) << score.error();
    EXPECT_EQ(score->title, c.title);
    ASSERT_EQ(score->events.size(), 4u);
    EXPECT_EQ(score->events[0].piece, score_core::DrumKitPiece::Kick);
    EXPECT_EQ(score->events[1].piece, score_core::DrumKitPiece::Snare);
  }
}

TEST(JobRunner, ImportMidiJobSendsTheScoreWithItsPath) {
  TempDir dir;
  write_midi(dir / "Backbeat.mid");
  auto worker = stub_worker();
  ASSERT_TRUE(worker.submit(WorkerRequest{{2, 5}, job::ImportMidi{dir / "Backbeat.mid"}}));
  const auto events = collect_until_done(worker);
  EXPECT_EQ(progress_of(events), (Stages{{"Parsing General MIDI drum track", 0.35f}}));
  const auto* imported = std::get_if<event::MidiImported>(&events.back().body);
  ASSERT_TRUE(imported);
  EXPECT_EQ(imported->path, dir / "Backbeat.mid");
  // The four notes that write_midi puts in the file.
  EXPECT_EQ(imported->score.events.size(), 4u);
}

}  // namespace
}  // namespace tolvane_engine

namespace tolvane_engine {
namespace {

TEST(JobRunner, OpenProjectRestoresBundlesAndLegacyProjectsAndRefusesBrokenFiles) {
  TempDir dir;
  auto worker = stub_worker();
  // The bundle to open is made by a save job on the same worker, so this case also checks that
  // what a save writes can be opened again.
  job::SaveProject save;
  save.project.project.session.score = score_core::DrumScore{};
  save.memory_audio = tolvane_engine::share_audio(worker_test::silence());
  save.target = dir / "song.tolv";
  ASSERT_TRUE(worker.submit(WorkerRequest{{}, std::move(save)}));
  ASSERT_TRUE(std::holds_alternative<event::ProjectSaved>(collect_until_done(worker).back().body));

  TolvaneProjectDocument legacy;
  legacy.schema_version = 1;
  // No file is written at this path. The legacy project must open all the same, without audio and
  // with a notice.
  legacy.project.session.source_path = (dir / "gone.wav").string();
  legacy.project.session.score = score_core::DrumScore{};
  tolvane_testing::write_file(dir / "legacy.json", write_project_document(legacy));
  // Starts with the signature of a zip entry and then breaks off, so it looks like a bundle but
  // cannot be read as one.
  tolvane_testing::write_file(dir / "broken.tolv", "PK\x03\x04 truncated");

  struct Case {
    const char* file;
    const char* second_stage;  // empty: fails after verifying
    bool manifest;
    bool audio;
    bool notices;
  };
  const Case cases[] = {
      {"song.tolv", "Decoding embedded audio & stems", true, true, false},
      {"legacy.json", "Rehydrating legacy project audio", false, false, true},
      {"broken.tolv", "", false, false, false},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(worker.submit(WorkerRequest{{}, job::OpenProject{dir / c.file}}));
    const auto events = collect_until_done(worker);
    Stages expected = {{"Verifying .tolv project bundle", 0.15f}};
    // Tests the first character of the text: an empty second stage means that the job is expected
    // to fail after verifying, with a single progress report.
    if (*c.second_stage) expected.emplace_back(c.second_stage, 0.55f);
    EXPECT_EQ(progress_of(events), expected) << c.file;
    const auto* opened = std::get_if<event::ProjectOpened>(&events.back().body);
    if (!*c.second_stage) {
      EXPECT_TRUE(std::holds_alternative<event::Failed>(events.back().body)) << c.file;
      continue;
    }
    ASSERT_TRUE(opened) << c.file << ": "
                        << (std::holds_alternative<event::Failed>(events.back().body)
                                ? std::get<event::Failed>(events.back().body).message
                                : "");
    EXPECT_EQ(opened->path, dir / c.file);
    EXPECT_EQ(opened->manifest.has_value(), c.manifest) << c.file;
    EXPECT_EQ(opened->audio.has_value(), c.audio) << c.file;
    EXPECT_EQ(!opened->notices.empty(), c.notices) << c.file;
  }
}

// Wherever a score comes in it holds what a score holds: 60,000 hits, and the hour with the ring
// of its last hit. Past either, the job refuses the file and names it.
TEST(JobRunner, ScoresPastTheLimitsAreRefusedOnOpenAndImportNamingTheFile) {
  TempDir dir;
  // Hits are 50 ms apart, so that these scores break one limit at a time: 60,001 hits end at
  // 60,000 * 50 ms = 50 minutes, too many hits but well within the hour. One hit starting at
  // first_ms tests the length alone.
  const auto score_of = [](std::uint64_t hits, std::uint64_t first_ms) {
    score_core::DrumScore score;
    for (std::uint64_t i = 0; i < hits; ++i)
      score.events.push_back(worker_test::hit(("h" + std::to_string(i)).c_str(), first_ms + i * 50,
                                              score_core::DrumKitPiece::ClosedHat));
    score.normalize();
    return score;
  };
  const auto legacy = [&](const char* name, score_core::DrumScore score) {
    TolvaneProjectDocument document;
    document.schema_version = 1;
    document.project.session.input_kind = InputKind::Midi;
    document.project.session.score = std::move(score);
    // Without white space, as a save writes a score this large.
    tolvane_testing::write_file(dir / name, write_project_document_compact(document));
  };
  const auto limit = base_core::kApplicationLimits.max_score_events;
  // Exactly at the limit the project must still open; one hit more must be refused.
  legacy("at-limit.json", score_of(limit, 0));
  legacy("crowded.json", score_of(limit + 1, 0));
  legacy("far.json", score_of(1, 1000000000000));
  score_core::DrumScore stretched = score_of(1, 0);
  // The only hit is at zero and the stated duration alone is too long, so the check has to look at
  // the duration as well as the hits. It is set after score_of has normalized the score.
  stretched.duration_ms = 1000000000000;
  legacy("stretched.json", stretched);
  {
    TolvaneProjectDocument document;
    document.project.session.input_kind = InputKind::Midi;
    document.project.session.score = score_of(limit + 1, 0);
    // Saving accepts the oversized score; the limit is applied when the bundle is opened.
    ASSERT_TRUE(save_portable_project(dir / "crowded.tolv", document, PortableAudio{}));
  }
  // Eight longest delta times at 120 BPM: 621 hours before one kick.
  std::string long_midi = std::string("MThd\0\0\0\6\0\0\0\1\x01\xE0", 14) + "MTrk" + std::string("\0\0\0\x44", 4);
  // Each round adds seven bytes: the longest delta a MIDI file can hold, 0x0FFFFFFF ticks, and an
  // empty text event to carry it. At 480 ticks per beat and 120 BPM that is 960 ticks a second, so
  // about 77.7 hours a round. The track length 0x44 written above is 68 = 8 * 7 + 12, so it must
  // change with the number of rounds or the bytes of the ending.
  for (int i = 0; i < 8; ++i) long_midi += std::string("\xFF\xFF\xFF\x7F\xFF\x01\x00", 7);
  // A kick switched on and off without delay, then the end of the track: twelve bytes.
  long_midi += std::string("\x00\x99\x24\x64\x00\x89\x24\x00\x00\xFF\x2F\x00", 12);
  tolvane_testing::write_file(dir / "long.mid", long_midi);

  // The numbers are written out here while the files are built from the limit, so a change of the
  // limit needs a change of this text.
  const std::string crowded = "the project holds more drum hits than a score holds (60001; at most 60000).";
  const std::string too_long = "scores longer than 60 minutes are not supported.";
  struct Case {
    const char* file;
    bool midi;
    std::string failure;  // empty: it opens
  };
  const Case cases[] = {
      {"at-limit.json", false, ""},
      {"crowded.json", false, "Could not open crowded.json: " + crowded},
      {"crowded.tolv", false, "Could not open crowded.tolv: " + crowded},
      {"far.json", false, "Could not open far.json: " + too_long},
      {"stretched.json", false, "Could not open stretched.json: " + too_long},
      {"long.mid", true, "Could not import long.mid: " + too_long},
  };
  // One worker takes all the files, so each refusal must leave it able to run the next job.
  auto worker = stub_worker();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const WorkerRequest request = c.midi ? WorkerRequest{{}, job::ImportMidi{dir / c.file}}
                                         : WorkerRequest{{}, job::OpenProject{dir / c.file}};
    ASSERT_TRUE(worker.submit(request));
    const auto events = collect_until_done(worker);
    const auto* failed = std::get_if<event::Failed>(&events.back().body);
    // Any end other than Failed gives an empty string, which is what the case that opens expects.
    EXPECT_EQ(failed ? failed->message : std::string(), c.failure);
  }
}

}  // namespace
// What the window shows of a failed job: the file named, the engine's reason as the rest of one
// sentence.
TEST(FileFailureText, NamesTheFileAndEndsTheSentence) {
  struct Case { const char* verb; const char* path; const char* reason; const char* expected; };
  // The folder is dropped from the path, the reason's first letter is made small, and a full stop
  // is added only where the reason lacks one. With an empty reason the sentence ends after the
  // name. A byte that is not valid UTF-8, such as \xe9 here, is shown as the replacement character
  // U+FFFD, whose UTF-8 bytes are EF BF BD.
  const Case cases[] = {
      {"open", "/x/missing.tolv", "The file does not exist.", "Could not open missing.tolv: the file does not exist."},
      {"open", "/x/notes.wav", "It is not audio in a format Tolvane reads.",
       "Could not open notes.wav: it is not audio in a format Tolvane reads."},
      {"save", "/x/ro/song.tolv", "The folder /x/ro cannot be written to: Permission denied (os error 13)",
       "Could not save song.tolv: the folder /x/ro cannot be written to: Permission denied (os error 13)."},
      {"import", "/x/a.mid", "midi parse failed: bad header", "Could not import a.mid: midi parse failed: bad header."},
      {"open", "/x/caf\xe9.tolv", "", "Could not open caf\xEF\xBF\xBD.tolv."},
  };
  for (const auto& c : cases) EXPECT_EQ(file_failure_text(c.verb, c.path, c.reason), c.expected) << c.path;
}

}  // namespace tolvane_engine
