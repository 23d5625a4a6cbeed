// Worker events applied to the document: new documents, transcriptions, saves, opens.
#include <gtest/gtest.h>


#include "app_fixture.hpp"
#include "tolvane_app_core/project_accessors.hpp"
#include "tolvane_engine/project/project_document.hpp"
#include "tolvane_testing/fixtures.hpp"
#include "tolvane_engine/layout/score_layout.hpp"
#include "tolvane_engine/worker/analysis_pipeline.hpp"

namespace app_test {
namespace {

namespace ev = tolvane_engine::event;

// Builds a score with ids t0, t1 and so on in the order of the times given. It comes back
// normalized, so a test about input that is not yet normalized must build its score by hand.
score_core::DrumScore score_of(std::string title, std::vector<std::uint64_t> times) {
  score_core::DrumScore s;
  s.title = std::move(title);
  s.events.clear();
  for (std::size_t i = 0; i < times.size(); ++i) {
    score_core::DrumScoreEvent e;
    e.id = "t" + std::to_string(i);
    e.timestamp_ms = times[i];
    s.events.push_back(e);
  }
  s.normalize();
  return s;
}

TEST(WorkerResults, DecodedAudioBecomesANewDocumentWithOneTrack) {
  using tolvane_engine::InputKind;
  struct Case { InputKind kind; const char* id; const char* label; std::uint32_t stage; };
  // A mix still has to be separated, so the overlay moves on to loading the model; a drum stem
  // needs no separation and goes straight to detection.
  for (const Case c : {Case{InputKind::AudioMix, "full_mix", "Full mix", kStageLoadModel},
                       Case{InputKind::DrumStem, "drums", "Drums", kStageDetect}}) {
    SCOPED_TRACE(c.id);
    AppFixture f;
    // The document starts out dirty, so finding it unmarked afterwards shows that the event
    // cleared the flag.
    f.app->document().set_dirty(true);
    f.pretend_job("Decoding & transcribing audio", true);
    f.app->jobs().show_overlay(BusyOverlay{"Decoding", std::nullopt, {}, 0.03f, 0, c.kind == InputKind::AudioMix, true});
    // Taken before the event: the generation must rise by exactly one, meaning the document was
    // replaced once and not in several steps.
    const auto generation = f.app->document().generation();
    f.app->apply_job_message(f.event_of_job(decoded_event("/Music/take 1.wav", c.kind)));
    EXPECT_EQ(f.app->document().name(), "take 1.wav");
    EXPECT_EQ(f.project().source_name, "take 1.wav");
    ASSERT_EQ(f.app->document().stems().size(), 1u);
    EXPECT_EQ(f.app->document().stems()[0].id, c.id);
    EXPECT_EQ(f.app->document().stems()[0].label, c.label);
    ASSERT_EQ(f.project().mixer.stems.size(), 1u);
    EXPECT_EQ(f.project().mixer.stems[0].id, c.id);
    EXPECT_FALSE(f.app->document().dirty());
    EXPECT_EQ(f.app->document().generation(), generation + 1);
    ASSERT_TRUE(f.app->jobs().overlay());
    EXPECT_EQ(f.app->jobs().overlay()->detail, "take 1.wav");
    EXPECT_EQ(f.app->jobs().overlay()->stage.kind, c.stage);
    EXPECT_TRUE(f.app->jobs().label());  // the transcription follows in the same job
    EXPECT_EQ(f.app->settings().values().recent_files.front(), "/Music/take 1.wav");
    EXPECT_EQ(f.app->document().stems()[0].audio, f.app->document().decoded_audio()) << "the source and its track share one buffer";
  }
}

TEST(WorkerResults, ProgressMovesTheStatusAndTheBusyStage) {
  AppFixture f;
  f.pretend_job("Transcribing drum hits", true);
  // The overlay is stamped with the fake clock's time, so advancing that clock by 1500 ms has to
  // appear as 1.5 s elapsed, however long the test really takes.
  f.app->jobs().show_overlay(BusyOverlay{"Transcribing drum hits", "x", {}, 0.05f, 0, true, true}, f.clock().now());
  f.clock().advance_ms(1500);
  // One report feeds two places: its words become the status line as they are, while the overlay's
  // stage and window count come from the separate fields.
  f.app->apply_job_message(f.event_of_job(
      ev::Progress{"Separating drum stem \xC2\xB7 window 3 of 12", 0.4f, tolvane_engine::JobStage::Separating, 3, 12}));
  f.app->refresh_status();
  EXPECT_EQ(f.app->status_line(), "Separating drum stem \xC2\xB7 window 3 of 12");
  EXPECT_EQ(f.app->jobs().overlay()->stage, (BusyStage{kStageSeparate, 3, 12}));
  EXPECT_FLOAT_EQ(f.app->jobs().overlay()->elapsed_s, 1.5f);
  EXPECT_EQ(f.app->jobs().fraction(), 0.4f);
}

TEST(WorkerResults, ASeparationThatCouldNotRunIsNeitherShownAsDoneNorPassedOverInSilence) {
  AppFixture f;
  f.pretend_job("Importing & transcribing audio", true);
  f.app->jobs().show_overlay(BusyOverlay{"Importing & transcribing audio", "song.wav", {}, 0.05f, 0, true, true});
  // The overlay goes up with separation listed among its stages, and this report has to take it
  // off while the job is still running.
  f.app->apply_job_message(f.event_of_job(
      ev::Progress{std::string(tolvane_engine::kFullMixStage), 0.55f, tolvane_engine::JobStage::SeparationUnavailable}));
  ASSERT_TRUE(f.app->jobs().overlay());
  EXPECT_FALSE(f.app->jobs().overlay()->separates) << "the overlay lists no separation stage";

  // The job then finishes with a usable score, so the failed separation is told in a notice that
  // stays until dismissed, not as a failed job. The notice ends with the model's file so that the
  // user can see which one is concerned.
  ev::Transcribed done;
  done.result.score = score_of("Song", {0, 250, 500});
  done.result.separation_failed = true;
  f.app->apply_job_message(f.event_of_job(std::move(done)));
  ASSERT_TRUE(f.app->document().full_mix_notice());
  EXPECT_TRUE(f.app->document().full_mix_notice()->ends_with("htdemucs-ft-drums/htdemucs_ft_drums.onnx")) << *f.app->document().full_mix_notice();
  EXPECT_EQ(f.app->view_model({}).full_mix_notice, std::string_view(*f.app->document().full_mix_notice()));
  f.dispatch(ui_action::DismissNotice{});
  EXPECT_FALSE(f.app->document().full_mix_notice());

  // A transcription that separated, or a new document, leaves no warning behind.
  f.app->document().set_full_mix_notice("x");
  // The placeholder notice is put there by hand, so its absence after the result can only come
  // from applying a transcription whose separation_failed is not set.
  f.pretend_job("Transcribing drum hits", true);
  ev::Transcribed separated;
  separated.result.score = score_of("Song", {0});
  f.app->apply_job_message(f.event_of_job(std::move(separated)));
  EXPECT_FALSE(f.app->document().full_mix_notice());
  f.app->document().set_full_mix_notice("x");
  f.app->document().set_dirty(false);  // no unsaved edits to ask about first
  // This goes by another route, opening a document without any worker event, and must drop the
  // notice as well.
  f.dispatch(ui_action::OpenDemo{});
  EXPECT_EQ(f.app->document().name(), "Pocket Study");
  EXPECT_FALSE(f.app->document().full_mix_notice());
}

TEST(WorkerResults, ATranscriptionCanBeUndoneAndMutesTheSeparatedDrums) {
  AppFixture f;
  // A single earlier hit gives Undo something to return to that cannot be confused with the three
  // hits of the result.
  f.give_score({100});
  f.pretend_job("Transcribing drum hits", true);
  ev::Transcribed done;
  done.result.score = score_of("Take", {0, 250, 500});
  std::vector<StemTrack> stems;
  stems.push_back(StemTrack::create("drums", "drums", "Drums", pcm_core::AudioBuffer{}, 0.9f));
  stems.push_back(StemTrack::create("other", "other", "Other", pcm_core::AudioBuffer{}, 0.5f));
  done.result.stems = std::move(stems);
  f.app->apply_job_message(f.event_of_job(std::move(done)));
  EXPECT_EQ(f.project().score->events.size(), 3u);
  EXPECT_TRUE(f.app->document().dirty());
  EXPECT_EQ(f.app->ui_state().toasts.back().text, "Drum transcription ready");
  ASSERT_EQ(f.project().mixer.stems.size(), 2u);
  // The separated drums start muted and the other stem stays audible, while the audition mode
  // becomes Blend. Muting goes by which stem it is and not by its position being the first of
  // several.
  EXPECT_TRUE(f.project().mixer.stems[0].muted);
  EXPECT_FALSE(f.project().mixer.stems[1].muted);
  EXPECT_EQ(f.project().practice.audition_mode, tolvane_engine::AuditionMode::Blend);
  // Unlike decoded audio, which leaves its job running, the transcription ends it, so no label
  // remains.
  EXPECT_FALSE(f.app->jobs().label());
  // One Undo takes back the whole result: three hits return to the single earlier one.
  f.dispatch(ui_action::Undo{});
  EXPECT_EQ(f.project().score->events.size(), 1u);
}

TEST(WorkerResults, TheToolbarShowsTheGridATranscriptionChose) {
  struct Case {
    const char* chosen;
    QuantizeGrid expected;
  };
  // A triplet feel comes back on eighth triplets; a result without a grid leaves the user's.
  for (const Case c : {Case{"1/8T", QuantizeGrid::EighthTriplet}, Case{"", QuantizeGrid::ThirtySecond}}) {
    AppFixture f;
    // The user's grid is set to something other than the default sixteenths, so the case with an
    // empty result can tell a grid that was kept from one that was reset.
    set_grid(f.project().analysis_options, QuantizeGrid::ThirtySecond);
    f.pretend_job("Transcribing drum hits", true);
    ev::Transcribed done;
    done.result.score = score_of("Shuffle", {0, 400, 600});
    done.result.quantization = c.chosen;
    f.app->apply_job_message(f.event_of_job(std::move(done)));
    EXPECT_EQ(grid_index(f.project().analysis_options), c.expected) << c.chosen;
  }
}

TEST(WorkerResults, ASaveLeavesTheDocumentDirtyWhenItChangedMeanwhile) {
  for (const bool edited : {false, true}) {
    SCOPED_TRACE(edited ? "edited during the save" : "unchanged");
    AppFixture f;
    f.give_score({100});
    f.app->document().set_dirty(true);
    f.pretend_job("Saving portable .tolv project", false);
    ev::ProjectSaved saved;
    // The event carries the project as it stood when the save began. The edit comes after this
    // snapshot, so the document on screen and the one on disk differ, and taking the snapshot
    // later would hide that.
    saved.saved.document = f.app->snapshot_project();
    saved.saved.path = f.dir / "Groove.tolv";
    if (edited) f.project().score->events[0].velocity = 12;
    f.app->apply_job_message(f.event_of_job(std::move(saved)));
    // The document was marked dirty in both rounds, so the unchanged round proves that a save
    // clears the mark and the edited one that it stays. The name and path are taken over either
    // way, since the file was written in both.
    EXPECT_EQ(f.app->document().dirty(), edited);
    EXPECT_EQ(f.app->document().name(), "Groove.tolv");
    EXPECT_EQ(f.app->document().path(), f.dir / "Groove.tolv");
    EXPECT_EQ(f.app->ui_state().toasts.back().text, "Saved Groove.tolv");
  }
}

TEST(WorkerResults, ASaveUnderANonUtf8NameShowsItWithTheStrayBytesReplaced) {
  AppFixture f;
  f.give_score({100});
  f.pretend_job("Saving portable .tolv project", false);
  ev::ProjectSaved saved;
  saved.saved.document = f.app->snapshot_project();
  // A lone E9 byte is not valid UTF-8. The name and the toast show the replacement character in
  // its place, the path keeps the raw byte, and the recent files, which are stored as JSON text,
  // get no entry.
  saved.saved.path = f.dir / "caf\xE9.tolv";
  f.app->apply_job_message(f.event_of_job(std::move(saved)));
  EXPECT_EQ(f.app->document().name(), "caf\xEF\xBF\xBD.tolv");
  EXPECT_EQ(f.app->ui_state().toasts.back().text, "Saved caf\xEF\xBF\xBD.tolv");
  EXPECT_EQ(f.app->document().path(), f.dir / "caf\xE9.tolv") << "the next Save writes the file itself";
  EXPECT_TRUE(f.app->settings().values().recent_files.empty());
}

// A document an earlier version saved, opened and saved again without a change: the same bytes,
// indented and compact, from the session, mixer and practice records through the open project.
TEST(WorkerResults, AnUnchangedOpenedDocumentSavesBackByteForByte) {
  // The compact flag picks the writer that matches the file's layout, because the result is
  // compared with the file's text as a whole.
  struct Case { const char* file; bool compact; };
  for (const Case c : {Case{"saved-0.1.12.json", false}, Case{"saved-0.1.12-compact.json", true}}) {
    SCOPED_TRACE(c.file);
    const std::string old = tolvane_testing::read_file(std::filesystem::path(TOLVANE_SOURCE_DIR) /
                                                       "products/tolvane/tests/app_core/documents" / c.file);
    auto document = tolvane_engine::parse_project_document(old);
    ASSERT_TRUE(document) << document.error().message();
    AppFixture f;
    // An engine that reports the status the document was saved with.
    f.app->document().project().model_status = document->project.session.model_status;
    f.pretend_job("Opening .tolv project", false);
    ev::ProjectOpened opened;
    // The event gets a copy, and what is compared later is built by save_job from the open
    // project, so a field the App loses or alters between opening and saving shows up as a
    // difference in the text.
    opened.document = *document;
    opened.path = f.dir / "old.tolv";
    f.app->apply_job_message(f.event_of_job(std::move(opened)));
    auto saved = f.app->save_job(f.dir / "old.tolv").project;
    // The document is sanitized before it is written, so the stored files must already be in a
    // form that this step leaves alone.
    tolvane_engine::sanitize_project_document(saved);
    EXPECT_EQ(c.compact ? tolvane_engine::write_project_document_compact(saved)
                        : tolvane_engine::write_project_document(saved),
              old);
  }
}

// What an opened document's practice values are when it stores none, or no loop: the
// fresh-session values of the record (the synth alone when no audio came with it), or none.
TEST(WorkerResults, AnOpenedDocumentWithoutPracticeValuesTakesTheFreshOnes) {
  using tolvane_engine::AuditionMode;
  struct Case { const char* what; const char* workspace; float synth, click; AuditionMode mode; double speed; };
  const Case cases[] = {
      {"no workspace", "", 0.92f, 0.65f, AuditionMode::Synth, 1.0},
      {"practice null", R"(, "workspace": {"practice": null})", 0.92f, 0.65f, AuditionMode::Synth, 1.0},
      {"no loop",
       R"(, "workspace": {"practice": {"synthVolume": 0.5, "synthMuted": false, "synthSolo": false,
          "metronomeEnabled": false, "metronomeVolume": 0.4, "auditionMode": "audio", "speed": 0.75}})",
       0.5f, 0.4f, AuditionMode::Audio, 0.75},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The workspace text is joined on right after the session object, so it brings its own leading
    // comma or is empty. The two closing braces end the project and the document.
    auto document = tolvane_engine::parse_project_document(
        std::string(R"({"schemaVersion": 2, "product": "tolvane", "project": {"session": {})") + c.workspace + "}}");
    ASSERT_TRUE(document) << document.error().message();
    AppFixture f;
    f.pretend_job("Opening .tolv project", false);
    ev::ProjectOpened opened;
    opened.document = *document;
    opened.path = f.dir / "old.tolv";
    f.app->apply_job_message(f.event_of_job(std::move(opened)));
    const auto& practice = f.project().practice;
    EXPECT_EQ(practice.synth_volume, c.synth);
    EXPECT_EQ(practice.metronome_volume, c.click);
    EXPECT_EQ(practice.audition_mode, c.mode);
    EXPECT_EQ(practice.speed, c.speed);
    // The loop is optional and counts as true when present, so this one check also proves that no
    // loop was made up for a document that stores none.
    EXPECT_FALSE(practice.synth_muted || practice.synth_solo || practice.metronome_enabled || practice.loop_region);
  }
}

TEST(WorkerResults, AnOpenedProjectHasItsPracticeValuesFitted) {
  AppFixture f;
  f.pretend_job("Opening .tolv project", false);
  ev::ProjectOpened opened;
  auto& session = opened.document.project.session;
  session.score = score_of("Opened", {0, 500});
  // The length is set after score_of has normalized the score, which leaves the loop below with
  // 9040 - 9000 = 40 ms inside the document.
  session.score->duration_ms = 9040;
  tolvane_engine::PracticeSettings practice;
  // Values out of range are brought to the nearest limit, not refused: speed 3.0 becomes 1.5 and
  // volume 7.0 becomes 2.0. A loop that no longer fits is removed instead.
  practice.speed = 3.0;
  practice.synth_volume = 7.0f;
  practice.loop_region = LoopRegion{9000, 12000, true};
  opened.document.project.workspace.practice = practice;
  // Auto scroll travels in the project's workspace but takes effect in the application's settings,
  // so opening a project changes it there.
  opened.document.project.workspace.auto_scroll = false;
  opened.path = f.dir / "old.tolv";
  opened.notices = {};
  f.app->apply_job_message(f.event_of_job(std::move(opened)));
  EXPECT_EQ(f.project().practice.speed, 1.5);
  EXPECT_EQ(f.project().practice.synth_volume, 2.0f);
  EXPECT_FALSE(f.project().practice.loop_region);  // 40 ms left of it
  EXPECT_FALSE(f.app->settings().values().auto_scroll);
  EXPECT_EQ(f.app->document().name(), "old.tolv");
  EXPECT_EQ(f.app->ui_state().toasts.back().text, "Opened old.tolv");
  EXPECT_FALSE(f.app->document().dirty());
}

// What the status shows of an opened score is what the next edit leaves: the tempo and the
// length are settled on open.
TEST(WorkerResults, AnOpenedScoreIsShownNormalized) {
  struct Case {
    const char* name;
    float tempo;
    std::vector<std::uint64_t> times;
    const char* tempo_text;
  };
  const Case cases[] = {
      {"tempo beyond a float", std::numeric_limits<float>::infinity(), {0, 500}, " · 120 BPM"},
      {"tempo below the range", 3.0f, {0, 500}, " · 20 BPM"},
      {"a hit at the end of time", 120.0f, {0, UINT64_MAX - 1}, " · 120 BPM"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AppFixture f;
    f.pretend_job("Opening .tolv project", false);
    ev::ProjectOpened opened;
    // Built by hand because score_of would normalize it, and the App has to receive the odd values
    // as they are. Infinity then ends as 120 BPM and 3 as 20.
    score_core::DrumScore score;
    score.title = "Opened";
    score.tempo_bpm = c.tempo;
    score.duration_ms = 2000;
    for (std::size_t i = 0; i < c.times.size(); ++i) {
      score_core::DrumScoreEvent e;
      e.id = "t" + std::to_string(i);
      e.timestamp_ms = c.times[i];
      score.events.push_back(e);
    }
    opened.document.project.session.score = score;
    opened.path = f.dir / "odd.tolv";
    f.app->apply_job_message(f.event_of_job(std::move(opened)));
    f.app->refresh_status();
    // Normalized only after the event took its copy, so this local score is the expected result
    // and not the input. The bar count is derived from it through the same layout function instead
    // of being written into the table.
    score.normalize();
    const std::string bars = std::to_string(tolvane_engine::chart_measures(score, 3, 1).spanned) + " bars";
    EXPECT_EQ(f.app->status_line(), "Opened · 2 hits · " + bars + c.tempo_text);
    ASSERT_TRUE(f.project().score);
    EXPECT_EQ(*f.project().score, score);
  }
}

// The status counts the bars the chart prints: the pickup bar, a hit just before a bar line as
// that bar's downbeat, and none for the audio's silent tail.
TEST(WorkerResults, TheStatusCountsTheBarsOfTheChart) {
  AppFixture f;
  f.pretend_job("Opening .tolv project", false);
  ev::ProjectOpened opened;
  score_core::DrumScore score;
  score.title = "Pickup";
  score.tempo_bpm = 120.0f;
  score.duration_ms = 20000;  // ten bars of audio
  score.bar_one_ms = 1500;
  // Bars last 2000 ms, with lines at 1500, 3500 and 5500. The hit at 1000 makes the pickup bar,
  // and those at 1500 and 3500 open bars 1 and 2. The hit at 5440 is 60 ms early, within the 62.5
  // ms that is half a sixteenth, so it opens bar 3. That makes four bars, although the audio runs
  // on to 20000 ms.
  for (std::uint64_t t : {1000, 1500, 3500, 5440}) {
    score_core::DrumScoreEvent e;
    e.id = "t" + std::to_string(t);
    e.timestamp_ms = t;
    score.events.push_back(e);
  }
  opened.document.project.session.score = score;
  opened.path = f.dir / "pickup.tolv";
  f.app->apply_job_message(f.event_of_job(std::move(opened)));
  f.app->refresh_status();
  EXPECT_EQ(f.app->status_line(), "Pickup \xC2\xB7 4 hits \xC2\xB7 4 bars \xC2\xB7 120 BPM");
}

TEST(WorkerResults, RestoreWarningsReachTheCalloutInsteadOfAToast) {
  AppFixture f;
  f.pretend_job("Opening .tolv project", false);
  ev::ProjectOpened opened;
  opened.document.project.session.score = score_of("Opened", {0});
  opened.path = f.dir / "old.json";
  // A notice takes the place of the usual toast about opening, so the user gets one message. The
  // document still opens, and with no audio to play, audition falls to the synth.
  opened.notices = {"The source audio could not be found. The drum score is still editable."};
  f.app->apply_job_message(f.event_of_job(std::move(opened)));
  EXPECT_EQ(f.app->error_text(), "The source audio could not be found. The drum score is still editable.");
  EXPECT_TRUE(f.app->ui_state().toasts.empty());
  EXPECT_EQ(f.project().practice.audition_mode, tolvane_engine::AuditionMode::Synth);
}

TEST(WorkerResults, ImportedMidiExportedFilesCancelsAndFailures) {
  AppFixture f;
  // One App lives through all four jobs, each begun before its event so that the event belongs to
  // the current job. The later checks rely on the document the import left behind.
  f.pretend_job("Importing drum MIDI", false);
  f.app->apply_job_message(f.event_of_job(ev::MidiImported{f.dir / "beat.mid", score_of("Beat", {0, 100})}));
  EXPECT_EQ(f.app->document().name(), "beat.mid");
  EXPECT_EQ(f.project().input_kind, tolvane_engine::InputKind::Midi);
  EXPECT_EQ(f.app->ui_state().toasts.back().text, "Drum MIDI imported cleanly");

  f.pretend_job("Exporting PDF drum sheet", false);
  // The toast shows the file name without its folder, after the format's name.
  f.app->apply_job_message(f.event_of_job(ev::Exported{f.dir / "Beat.pdf", "PDF"}));
  EXPECT_EQ(f.app->ui_state().toasts.back().text, "Exported PDF: Beat.pdf");

  f.pretend_job("Transcribing drum hits", true);
  // A cancelled job is reported in a toast of neutral level, not as an error.
  f.app->apply_job_message(f.event_of_job(ev::Cancelled{}));
  EXPECT_EQ(f.app->ui_state().toasts.back().text, "Transcription cancelled");
  EXPECT_EQ(f.app->ui_state().toasts.back().level, ToastLevel::Neutral);

  f.pretend_job("Exporting MIDI", false);
  // A failure goes to the error text and leaves the document alone: the imported score still has
  // its title afterwards.
  f.app->apply_job_message(f.event_of_job(ev::Failed{"MIDI export failed: disk full"}));
  EXPECT_EQ(f.app->error_text(), "MIDI export failed: disk full");
  EXPECT_EQ(f.project().score->title, "Beat");
}

}  // namespace
}  // namespace app_test
