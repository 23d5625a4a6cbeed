// The App over the real background worker: MIDI import, exports, saves and a project whose
// source path names a file nobody picked.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "app_fixture.hpp"
#include "tolvane_engine/project/project_document.hpp"

namespace app_test {
namespace {

namespace a = ui_action;
namespace fs = std::filesystem;
using tolvane_testing::read_file;
using tolvane_testing::run;
using tolvane_testing::shell_quote;

// Runs frames until the running job has ended; the bound is generous for a loaded machine.
void wait_job(AppFixture& f) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  while (f.app->jobs().running() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    f.frame();
  }
  ASSERT_FALSE(f.app->jobs().running()) << "job still running: " << *f.app->jobs().label();
}

std::filesystem::path small_midi(const std::filesystem::path& dir) {
  const auto path = dir / "beat.mid";
  const auto made = tolvane_testing::run_python(
      "import sys, mido\n"
      "m = mido.MidiFile(type=0, ticks_per_beat=480)\n"
      "t = mido.MidiTrack(); m.tracks.append(t)\n"
      "for i, note in enumerate([36, 42, 38, 42, 36, 42, 38, 42]):\n"
      "    t.append(mido.Message('note_on', channel=9, note=note, velocity=100, time=0 if i == 0 else 240))\n"
      "m.save(sys.argv[1])\n",
      {path.string()});
  EXPECT_EQ(made.exit_code, 0) << made.err;
  return path;
}

TEST(RealWorker, ASmallMidiFileImportsCleanlyAndSaves) {
  AppFixture f(true);
  const auto mid = small_midi(f.dir.path());
  EXPECT_LT(std::filesystem::file_size(mid), 160u);
  f.dialogs().answers.push_back(mid);
  f.frame({a::ImportMidi{}});
  wait_job(f);
  EXPECT_FALSE(f.app->error_text()) << *f.app->error_text();
  ASSERT_FALSE(f.app->ui_state().toasts.empty());
  EXPECT_EQ(f.app->ui_state().toasts.back().text, "Drum MIDI imported cleanly");
  ASSERT_TRUE(f.project().score);
  EXPECT_EQ(f.project().score->events.size(), 8u);
  EXPECT_EQ(f.app->ui_frame().title(), "Tolvane \xC2\xB7 beat.mid");
  EXPECT_EQ(f.app->settings().values().recent_files.front(), mid.string());

  // A MIDI document names its MIDI file, which is no source audio to embed.
  f.dialogs().answers.push_back(f.dir / "beat");
  f.frame({a::Save{}});
  wait_job(f);
  EXPECT_FALSE(f.app->error_text()) << *f.app->error_text();
  EXPECT_EQ(f.app->ui_state().toasts.back().text, "Saved beat.tolv");
  EXPECT_TRUE(std::filesystem::exists(f.dir / "beat.tolv"));
  EXPECT_FALSE(f.app->document().dirty());
}

// Every score the program takes in saves and reopens: a groove of 60,000 hits (the limit of a
// score) imports, saves and opens again hit for hit; one hit more is refused at the import.
TEST(RealWorker, AGrooveAtTheScoreLimitSavesAndReopens) {
  AppFixture f(true);
  const auto groove = [&](int hits, const char* name) {
    const auto path = f.dir / name;
    // Sixteenths at 120 BPM, kick, snare and hat struck together on each: 42 minutes, within
    // the hour a score may last.
    const auto made = tolvane_testing::run_python(
        "import sys, mido\n"
        "m = mido.MidiFile(type=0, ticks_per_beat=480)\n"
        "t = mido.MidiTrack(); m.tracks.append(t)\n"
        "for i in range(int(sys.argv[2])):\n"
        "    t.append(mido.Message('note_on', channel=9, note=(36, 38, 42)[i % 3], velocity=90,\n"
        "                          time=120 if i and i % 3 == 0 else 0))\n"
        "m.save(sys.argv[1])\n",
        {path.string(), std::to_string(hits)});
    EXPECT_EQ(made.exit_code, 0) << made.err;
    return path;
  };
  f.frame({a::OpenPath{groove(60000, "limit.mid").string()}});
  wait_job(f);
  ASSERT_FALSE(f.app->error_text()) << *f.app->error_text();
  ASSERT_TRUE(f.project().score);
  const auto imported = *f.project().score;
  ASSERT_EQ(imported.events.size(), 60000u);
  f.dialogs().answers.push_back(f.dir / "limit.tolv");
  f.frame({a::Save{}});
  wait_job(f);
  ASSERT_FALSE(f.app->error_text()) << *f.app->error_text();
  f.frame({a::NewBlank{}});
  f.frame({a::OpenPath{(f.dir / "limit.tolv").string()}});
  wait_job(f);
  ASSERT_FALSE(f.app->error_text()) << *f.app->error_text();
  ASSERT_TRUE(f.project().score);
  EXPECT_EQ(f.project().score->events, imported.events);

  f.frame({a::OpenPath{groove(60001, "over.mid").string()}});
  wait_job(f);
  ASSERT_TRUE(f.app->error_text());
  EXPECT_EQ(*f.app->error_text(),
            "Could not import over.mid: the MIDI file holds more than 60000 drum events.");
}

TEST(RealWorker, TheDemoExportsItsDrumSheet) {
  AppFixture f(true);
  f.frame({a::OpenDemo{}});
  f.dialogs().answers.push_back(f.dir / "Pocket_Study");
  f.frame({a::ExportPdf{}});
  ASSERT_EQ(f.dialogs().requests.back().initial_name, "Pocket_Study.pdf");
  wait_job(f);
  EXPECT_FALSE(f.app->error_text()) << *f.app->error_text();
  EXPECT_EQ(f.app->ui_state().toasts.back().text, "Exported PDF: Pocket_Study.pdf");
  const auto checked = run("qpdf --check " + shell_quote((f.dir / "Pocket_Study.pdf").string()));
  EXPECT_EQ(checked.exit_code, 0) << checked.out << checked.err;
}

// The empty window invites writing notes straight away: that groove has no audio behind it, and
// it saves and opens again like any other.
TEST(RealWorker, AGrooveWrittenIntoTheEmptyWindowSaves) {
  AppFixture f(true);
  ASSERT_FALSE(f.project().score);
  f.frame({a::AddHit{100, a::Piece::Kick, a::Articulation::Normal, 500}});
  ASSERT_TRUE(f.project().score);
  f.dialogs().answers.push_back(f.dir / "sketch");
  f.frame({a::Save{}});
  wait_job(f);
  EXPECT_FALSE(f.app->error_text()) << *f.app->error_text();
  ASSERT_TRUE(std::filesystem::exists(f.dir / "sketch.tolv"));
  EXPECT_FALSE(f.app->document().dirty());

  f.frame({a::NewBlank{}});
  f.frame({a::OpenPath{(f.dir / "sketch.tolv").string()}});
  wait_job(f);
  EXPECT_FALSE(f.app->error_text()) << *f.app->error_text();
  ASSERT_TRUE(f.project().score);
  ASSERT_EQ(f.project().score->events.size(), 1u);
  EXPECT_EQ(f.project().score->events[0].timestamp_ms, 500u);
  EXPECT_EQ(f.project().score->title, "New Groove");
}

// A song whose name is not UTF-8 (copied from an older system) is found again by the save,
// which embeds it.
TEST(RealWorker, ASongNamedInAnotherEncodingSavesWithItsAudio) {
  AppFixture f(true);
  const fs::path song = f.dir / "caf\xe9.wav";
  // Six noise bursts half a second apart.
  ASSERT_EQ(run("sox -R -n -r 8000 -c 1 " + shell_quote(song.string()) +
                " synth 0.03 pinknoise fade 0 0.03 0.025 pad 0 0.47 repeat 5")
                .exit_code,
            0);
  f.frame({a::OpenPath{song.string()}});
  wait_job(f);
  EXPECT_FALSE(f.app->error_text()) << *f.app->error_text();
  ASSERT_TRUE(f.project().source_path);
  EXPECT_EQ(*f.project().source_path, song.string());
  // Not UTF-8: kept out of the recent files rather than stored mangled.
  EXPECT_TRUE(f.app->settings().values().recent_files.empty());

  f.dialogs().answers.push_back(f.dir / "cafe");
  f.frame({a::Save{}});
  wait_job(f);
  EXPECT_FALSE(f.app->error_text()) << *f.app->error_text();
  EXPECT_EQ(f.app->ui_state().toasts.back().text, "Saved cafe.tolv");
  const auto listed = run("unzip -l " + shell_quote((f.dir / "cafe.tolv").string()));
  EXPECT_NE(listed.out.find("assets/source.wav"), std::string::npos) << listed.out;

  // A bundle named so opens, saves over itself and saves as another such name; the window
  // shows the names with the stray bytes replaced.
  const fs::path latin = f.dir / "caf\xe9.tolv";
  fs::rename(f.dir / "cafe.tolv", latin);
  f.frame({a::OpenPath{latin.string()}});
  wait_job(f);
  EXPECT_FALSE(f.app->error_text()) << *f.app->error_text();
  EXPECT_EQ(f.app->document().name(), "caf\xEF\xBF\xBD.tolv");
  f.frame({a::Save{}});
  wait_job(f);
  EXPECT_FALSE(f.app->error_text()) << *f.app->error_text();
  EXPECT_EQ(f.app->ui_state().toasts.back().text, "Saved caf\xEF\xBF\xBD.tolv");
  f.dialogs().answers.push_back(f.dir / "t\xe9l\xe9.tolv");
  f.frame({a::SaveAs{}});
  wait_job(f);
  EXPECT_FALSE(f.app->error_text()) << *f.app->error_text();
  EXPECT_TRUE(fs::is_regular_file(f.dir / "t\xe9l\xe9.tolv"));
  EXPECT_EQ(f.app->document().name(), "t\xEF\xBF\xBDl\xEF\xBF\xBD.tolv");
}

// What the error callout says when a file does not open: the file, and what failed.
TEST(RealWorker, AFileThatDoesNotOpenIsNamedInTheCallout) {
  struct Case { const char* name; const char* body; std::string expected; };
  const Case cases[] = {
      {"missing.tolv", nullptr, "Could not open missing.tolv: the file does not exist."},
      {"notes.wav", "my notes, not a song\n", "Could not open notes.wav: it is not audio in a format Tolvane reads."},
      {"notes.tolv", "PK but no archive", ""},
  };
  for (const auto& c : cases) {
    AppFixture f(true);
    if (c.body) tolvane_testing::write_file(f.dir / c.name, c.body);
    f.frame({a::OpenPath{(f.dir / c.name).string()}});
    wait_job(f);
    ASSERT_TRUE(f.app->error_text()) << c.name;
    if (!c.expected.empty()) EXPECT_EQ(*f.app->error_text(), c.expected);
    else EXPECT_EQ(f.app->error_text()->rfind("Could not open notes.tolv: invalid Tolvane project bundle: ", 0), 0u) << *f.app->error_text();
  }
}

TEST(RealWorker, AProjectWhoseSourcePathNamesAnotherFileDoesNotSave) {
  AppFixture f(true);
  tolvane_testing::write_file(f.dir / "private.txt", "not a song, and nobody chose it");
  tolvane_engine::TolvaneProjectDocument document;
  document.schema_version = 1;  // a standalone project.json of the first format
  auto& session = document.project.session;
  session.input_kind = tolvane_engine::InputKind::AudioMix;
  session.source_path = (f.dir / "private.txt").string();
  session.source_name = "private.txt";
  session.score = score_core::DrumScore::default_score();
  tolvane_testing::write_file(f.dir / "crafted.json", tolvane_engine::write_project_document(document));

  f.frame({a::OpenPath{(f.dir / "crafted.json").string()}});
  wait_job(f);
  ASSERT_TRUE(f.project().score) << (f.app->error_text() ? *f.app->error_text() : "");
  f.frame({a::DismissError{}});
  f.dialogs().answers.push_back(f.dir / "out.tolv");
  f.frame({a::Save{}});
  ASSERT_EQ(f.dialogs().requests.size(), 1u);  // a .json document is saved under a new name
  wait_job(f);
  ASSERT_TRUE(f.app->error_text());
  EXPECT_EQ(f.app->error_text()->rfind("Could not save out.tolv: the source audio has no recorded identity", 0), 0u)
      << *f.app->error_text();
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(f.dir.path())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"config", "crafted.json", "private.txt"}));
}

// The hat-at-the-end clip (a bright burst 30 ms before the end of a second of silence) whose
// analysis once never ended; here a detection that ignores its token stands for any step that
// does not end. Quitting still asks about the unsaved work, and the window closes; the worker's
// end waits out its grace and leaves the job behind.
TEST(RealWorker, QuittingDuringAStuckTranscriptionAsksAndCloses) {
  struct Stuck {
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;
  };
  auto stuck = std::make_shared<Stuck>();
  auto services = tolvane_engine::default_worker_services();
  services.analysis.detect = [stuck](const pcm_core::AudioBuffer&, const onset_core::DrumHitOptions&,
                                     const base_core::CancelToken&)
      -> base_core::expected<onset_core::DrumHitAnalysis, std::string> {
    std::unique_lock lock(stuck->mutex);
    stuck->entered = true;
    stuck->changed.notify_all();
    stuck->changed.wait(lock, [&] { return stuck->released; });
    return base_core::unexpected(std::string("released"));
  };
  AppFixture f;
  f.app = App::build(f.fakes.ports(), AppSettings{}, SettingsStore(f.settings_file()), true, services);
  const fs::path clip = f.dir / "hatend.wav";
  ASSERT_EQ(run("sox -n -r 44100 -c 1 -b 16 " + shell_quote(clip.string()) +
                " synth 0.03 whitenoise highpass 6000 fade 0 0.03 0.02 pad 0.97 0")
                .exit_code,
            0);
  f.dialogs().answers.push_back(clip);
  f.frame({a::OpenAudio{true}});
  {
    std::unique_lock lock(stuck->mutex);
    ASSERT_TRUE(stuck->changed.wait_for(lock, std::chrono::minutes(2), [&] { return stuck->entered; }));
  }
  f.frame();  // the decoded audio arrives
  ASSERT_TRUE(f.app->jobs().running());
  ASSERT_NE(f.app->jobs().overlay(), nullptr);
  f.app->document().set_dirty(true);

  f.window().close_pending = true;
  f.frame();
  EXPECT_EQ(f.window().cancelled_closes, 1);
  EXPECT_EQ(f.app->ui_state().modal, ModalKind::ConfirmLeave);
  // The overlay no longer takes the question's place, and a save is no longer refused as busy.
  EXPECT_EQ(f.app->jobs().overlay(), nullptr);
  EXPECT_FALSE(f.app->jobs().running());
  f.frame({a::RunParkedRequest{}});
  EXPECT_EQ(f.window().closes, 1);

  const auto ending = std::chrono::steady_clock::now();
  f.app.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - ending, tolvane_engine::kWorkerStopGrace + std::chrono::minutes(1));
  {
    std::lock_guard lock(stuck->mutex);
    stuck->released = true;
  }
  stuck->changed.notify_all();
  // Its last steps (a failure nobody receives) take a few milliseconds.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

}  // namespace
}  // namespace app_test
