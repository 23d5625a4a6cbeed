// Faults of the application's first design, each mended and held by one row.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "app_fixture.hpp"
#include "tolvane_app_core/file_names.hpp"
#include "tolvane_app_core/settings_file.hpp"

namespace app_test {
namespace {

namespace a = ui_action;
namespace ev = tolvane_engine::event;
using tolvane_testing::read_file;
using tolvane_testing::write_file;

// Checks a row of separate behaviours, from job replacement and file naming to tempo changes,
// synth updates and stored settings. Each check is a plain function that builds its own fixture or
// temporary directory, so no state passes from one to the next. Most dispatch an action or feed in
// a pretended job's event, then read the project, the document or the calls the fakes recorded;
// some call the file name, dialog or settings code directly. The single test at the end runs them
// from a table.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Whether a new job may take the place of the running one depends on the cancel token. A job
// pretended with false has none, so an export is refused as busy and the job's label and serial
// stay. Its result can then still be matched to its ticket and sets the document path. With a
// token, the running job is cancelled and the export takes over.
void lost_results() {
  AppFixture f(true);
  f.give_score({0});
  f.pretend_job("Saving portable .tolv project", false);
  const auto running = f.app->jobs().ticket().serial;
  f.dialogs().answers.push_back(f.dir / "Groove.mid");
  f.dispatch(a::ExportMidi{});
  EXPECT_EQ(f.app->error_text(), "Background worker queue is busy.");
  EXPECT_EQ(f.app->jobs().label(), "Saving portable .tolv project");
  EXPECT_EQ(f.app->jobs().ticket().serial, running);
  ev::ProjectSaved saved;
  saved.saved.document = f.app->snapshot_project();
  saved.saved.path = f.dir / "Groove.tolv";
  f.app->apply_job_message(f.event_of_job(std::move(saved)));
  EXPECT_EQ(f.app->document().path(), f.dir / "Groove.tolv");
  // A cancellable job is still replaced by the next one.
  f.pretend_job("Transcribing drum hits", true);
  // Copied before the export, since afterwards the job tracker belongs to the new job. The copy
  // still sees the cancellation of the old one.
  const auto token = *f.app->jobs().cancel_token();
  f.dialogs().answers.push_back(f.dir / "Groove.mid");
  f.dispatch(a::ExportMidi{});
  EXPECT_TRUE(token.is_cancelled());
  EXPECT_EQ(f.app->jobs().label(), "Exporting MIDI");
  // So is one the user already cancelled and whose last event has not come yet.
  f.pretend_job("Transcribing drum hits", true);
  f.dispatch(a::CancelJob{});
  f.dialogs().answers.push_back(f.dir / "Groove.mid");
  f.dispatch(a::ExportMidi{});
  EXPECT_EQ(f.app->jobs().label(), "Exporting MIDI");
}

void legacy_json_saves_as() {
  AppFixture f;
  f.give_score({0});
  f.app->document().set_path(f.dir / "old.json");
  f.dispatch(a::Save{});
  ASSERT_EQ(f.dialogs().requests.size(), 1u);
  EXPECT_EQ(f.dialogs().requests[0].title, "Save Tolvane Project");
  // The chosen name keeps its own extension and gets the bundle's after it.
  EXPECT_EQ(with_filter_extension(f.dir / "old.json", "tolv"), f.dir / "old.json.tolv");
  // A bundle that came from a .tolv file is saved over in place.
  f.app->document().set_path(f.dir / "old.TOLV");
  // The extension is compared without regard to case, so .TOLV counts as a bundle and the number
  // of dialogs stays at one.
  f.dispatch(a::Save{});
  EXPECT_EQ(f.dialogs().requests.size(), 1u);
}

void save_paths_get_the_extension() {
  tolvane_testing::TempDir dir;
  tolvane_testing::ScriptedDialogs dialogs;
  write_file(dir / "Take.pdf", "old");
  // The answers are used in order. Fresh becomes Fresh.pdf, which does not exist, so nothing is
  // asked. Take.PDF already has the extension in other letters and is returned unchanged. Take
  // becomes Take.pdf, a name the dialog never saw and which exists, so a replace question follows:
  // the first is refused and gives no path, the second is agreed to.
  dialogs.answers = {dir / "Fresh", dir / "Take.PDF", dir / "Take", dir / "Take"};
  dialogs.replace_answers = {false, true};
  EXPECT_EQ(file_dialog::export_pdf(dialogs, "x.pdf"), dir / "Fresh.pdf");
  EXPECT_EQ(file_dialog::export_pdf(dialogs, "x.pdf"), dir / "Take.PDF");  // the dialog asked itself
  EXPECT_EQ(file_dialog::export_pdf(dialogs, "x.pdf"), std::nullopt);       // refused
  EXPECT_EQ(file_dialog::export_pdf(dialogs, "x.pdf"), dir / "Take.pdf");   // agreed
  EXPECT_EQ(dialogs.replace_questions, (std::vector<std::filesystem::path>{dir / "Take.pdf", dir / "Take.pdf"}));
}

// An action with a NaN or infinite number has to be dropped whole. The tempo action shows this
// best: its 3/4 meter is valid, yet it must not be applied when the tempo beside it is NaN.
void non_finite_payloads_are_ignored() {
  const UiAction actions[] = {a::SetSpeed{std::nan("")},      a::SetMetronomeVolume{kNaN}, a::SetMasterVolume{kInf},
                              a::SetStemVolume{kNaN, "drums"}, a::SetSynthVolume{-kInf},    a::SetSensitivity{kNaN},
                              a::SetQuantizeStrength{kInf},   a::SetTempoAndMeter{kNaN, 3, 4}};
  for (const auto& action : actions) {
    SCOPED_TRACE(std::string(action_name(action)));
    AppFixture f;
    // Song, score and stem are all present, so an action cannot pass merely because it found
    // nothing to change.
    f.give_song(4000);
    f.give_score({0, 500});
    f.give_stem("drums");
    const ProjectState before = f.project();
    f.dispatch(action);
    EXPECT_EQ(f.project(), before);
    EXPECT_FALSE(f.app->document().dirty());
    // The project alone would not show a bad value passed on to the audio side, so the mix calls
    // are checked as well.
    EXPECT_TRUE(f.audio().calls_named("mix").empty());
  }
}

void tempo_rescale_reads_the_old_tempo_as_the_score_does() {
  AppFixture f;
  f.give_score({0, 1000, 2000}, 120.0f, 4000);
  // Written into the score directly, not through an action. 25 lies within 20 to 320 and is used
  // as it is, so going to 50 scales times by 25/50: 1000 ms becomes 500 and 2000 ms becomes 1000.
  f.project().score->tempo_bpm = 25.0f;
  f.dispatch(a::SetTempoAndMeter{50.0f, 4, 4});
  std::vector<std::uint64_t> times;
  for (const auto& e : f.project().score->events) times.push_back(e.timestamp_ms);
  EXPECT_EQ(times, (std::vector<std::uint64_t>{0, 500, 1000}));
  // Times past the 64-bit range stop at its end instead of wrapping.
  f.give_score({std::uint64_t{1} << 63}, 120.0f, 4000);
  // From 120 to 40 BPM times grow threefold, and three times 2^63 does not fit in 64 bits.
  f.dispatch(a::SetTempoAndMeter{40.0f, 4, 4});
  EXPECT_EQ(f.project().score->events[0].timestamp_ms, UINT64_MAX);
}

// The fixture starts with three hits, and each way of opening a document must send the synth
// exactly one score that replaces them. Documents without hits must send an empty score too, or
// the synth would keep the earlier one.
void every_new_document_sends_its_synth_score() {
  struct Case { const char* name; std::function<void(AppFixture&)> open; std::size_t events; };
  const Case cases[] = {
      {"blank", [](AppFixture& f) { f.dispatch(a::NewBlank{}); }, 0},
      {"demo", [](AppFixture& f) { f.dispatch(a::OpenDemo{}); }, 117},
      {"decoded",
       [](AppFixture& f) {
         f.pretend_job("Decoding & transcribing audio", true);
         f.app->apply_job_message(f.event_of_job(ev::AudioDecoded{}));
       },
       0},
      {"opened without a score",
       [](AppFixture& f) {
         f.pretend_job("Opening .tolv project", false);
         ev::ProjectOpened opened;
         opened.path = f.dir / "x.tolv";
         f.app->apply_job_message(f.event_of_job(std::move(opened)));
       },
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AppFixture f;
    f.give_score({0, 100, 200});
    c.open(f);
    const auto synth = f.audio().calls_named("synth");
    ASSERT_EQ(synth.size(), 1u);
    EXPECT_EQ(synth[0].events, c.events);
    // The call must carry the generation the document has after opening, not that of the document
    // it replaced.
    EXPECT_EQ(synth[0].generation, f.app->document().generation());
  }
}

// Follows where the source path of a save job came from. A path read from a project file is only
// that file's claim, so it is marked as recorded and travels with the fingerprint stored beside
// it. A path from audio decoded in this run is marked as opened by the user.
void a_document_path_is_checked_against_its_record() {
  AppFixture f;
  f.pretend_job("Opening .tolv project", false);
  ev::ProjectOpened opened;
  auto& session = opened.document.project.session;
  session.input_kind = tolvane_engine::InputKind::AudioMix;
  session.source_path = "/home/someone/.ssh/id_rsa";
  session.source_fingerprint = tolvane_engine::SourceFingerprint{120, 7, "ab", {}, {}};
  session.score = score_core::DrumScore::default_score();
  opened.path = f.dir / "legacy.json";
  f.app->apply_job_message(f.event_of_job(std::move(opened)));
  auto save = f.app->save_job(f.dir / "out.tolv");
  const auto* file = std::get_if<tolvane_engine::PortableSourceFile>(&save.source);
  // Stops here if the save job holds no source file, because the next check reads through this
  // pointer.
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->origin, tolvane_engine::SourceOrigin::recorded);
  ASSERT_TRUE(save.project.project.session.source_fingerprint);
  EXPECT_EQ(save.project.project.session.source_fingerprint->size_bytes, 120u);
  // A file decoded in this run was picked by the user.
  f.pretend_job("Decoding & transcribing audio", true);
  ev::AudioDecoded decoded;
  decoded.path = f.dir / "song.wav";
  decoded.decoded.metadata.path = decoded.path.string();
  f.app->apply_job_message(f.event_of_job(std::move(decoded)));
  save = f.app->save_job(f.dir / "out.tolv");
  EXPECT_EQ(std::get<tolvane_engine::PortableSourceFile>(save.source).origin, tolvane_engine::SourceOrigin::opened_by_user);
  // The fingerprint belonged to the earlier document's source; kept here, it would describe a
  // different file from song.wav.
  EXPECT_FALSE(save.project.project.session.source_fingerprint);
}

// Spaces, separators and control characters each become an underscore, and so does a leading dot
// or dash. An empty title gets a fixed name. The length limit applies to the title before the
// extension is added.
void default_file_names_are_safe() {
  struct Case { std::string title; std::string expected; };
  // The accented letter takes bytes 200 and 201. A cut at exactly 200 bytes would keep half of it
  // and leave invalid UTF-8, so the name has to end after the 199 letters.
  const std::string long_title = std::string(199, 'a') + "\xC3\xA9" + "zz";
  const Case cases[] = {
      {"My Best Groove", "My_Best_Groove.tolv"},
      {"AC/DC\\Live", "AC_DC_Live.tolv"},
      {"tab\there\x7f", "tab_here_.tolv"},
      {".hidden", "_hidden.tolv"},
      {"-rf", "_rf.tolv"},
      {"", "Untitled_Groove.tolv"},
      {long_title, std::string(199, 'a') + ".tolv"},  // the two-byte letter does not fit in 200
  };
  for (const auto& c : cases) EXPECT_EQ(default_file_name(c.title, "tolv"), c.expected) << c.title;
}

// The text is well-formed JSON, yet load() refuses it as settings. The store remembers that
// refusal, and its next save first puts the old content in a .bak file, so it is not lost when the
// defaults are written.
void an_unreadable_settings_file_is_kept() {
  tolvane_testing::TempDir dir;
  const auto path = dir / "settings.json";
  write_file(path, "{\"theme\": \"Dark\"}");
  SettingsStore store(path);
  EXPECT_FALSE(store.load());
  ASSERT_TRUE(store.store(AppSettings{}));
  EXPECT_EQ(read_file(dir / "settings.json.bak"), "{\"theme\": \"Dark\"}");
  // A marker in place of the copy: if the second save made a backup again, this text would be
  // gone.
  write_file(dir / "settings.json.bak", "mine");
  ASSERT_TRUE(store.store(AppSettings{}));  // only the first save keeps a copy
  EXPECT_EQ(read_file(dir / "settings.json.bak"), "mine");
}

void non_utf8_paths_stay_out_of_the_recent_files() {
  AppFixture f;
  // A lone E9 byte followed by a dot is not valid UTF-8, so this path is left out. The next one
  // spells the same letter as C3 A9 and is the only entry kept.
  f.app->remember_file("/music/caf\xE9.wav");
  f.app->remember_file("/music/caf\xC3\xA9.wav");
  EXPECT_EQ(f.app->settings().values().recent_files, std::vector<std::string>{"/music/caf\xC3\xA9.wav"});
}

// A relative entry would point to another file when the program is next started from a different
// directory, so the current directory is put in front before it is stored.
void recent_files_are_stored_absolute() {
  AppFixture f;
  f.app->remember_file("midi/funk16.mid");
  ASSERT_EQ(f.app->settings().values().recent_files.size(), 1u);
  EXPECT_EQ(f.app->settings().values().recent_files[0], (std::filesystem::current_path() / "midi/funk16.mid").string());
}

TEST(Mends, EachHoldsItsRow) {
  // The text names the row in a failure message; the function takes nothing and reports through
  // the test macros.
  struct Row { const char* mend; void (*check)(); };
  const Row rows[] = {
      {"a job without a token is not replaced, so its result lands", lost_results},
      {"a legacy .json document saves as Save As", legacy_json_saves_as},
      {"save and export paths get the filter's extension and ask before replacing", save_paths_get_the_extension},
      {"non-finite float payloads change nothing", non_finite_payloads_are_ignored},
      {"tempo rescale reads the old tempo clamped to 20..320", tempo_rescale_reads_the_old_tempo_as_the_score_does},
      {"every new document sends its synth score", every_new_document_sends_its_synth_score},
      {"a sourcePath read from a document is a recorded origin", a_document_path_is_checked_against_its_record},
      {"default file names carry no separators, controls or leading dots", default_file_names_are_safe},
      {"an unreadable settings file is moved aside before it is replaced", an_unreadable_settings_file_is_kept},
      {"a non-UTF-8 path stays out of the recent files", non_utf8_paths_stay_out_of_the_recent_files},
      {"a path typed relative is remembered from where Tolvane runs", recent_files_are_stored_absolute},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.mend);
    // A failed ASSERT inside a check returns only from that function, so the rows after it still
    // run.
    row.check();
  }
}

}  // namespace
}  // namespace app_test
