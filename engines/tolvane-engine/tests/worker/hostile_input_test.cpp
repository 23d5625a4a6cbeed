// Hostile and merely unusual files through the worker's jobs, as the application opens them:
// each ends with its own clear text (or opens, when it is only unusual).
#include <gtest/gtest.h>

#include <filesystem>

#include "tolvane_engine/worker/background_worker.hpp"
#include "tolvane_testing/fixtures.hpp"
#include "tolvane_testing/hostile_files.hpp"
#include "worker_test_support.hpp"

namespace tolvane_engine {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The job's end as a line: the failure's text, or what it produced.
std::string outcome_of(const std::vector<WorkerEvent>& events) {
  if (events.empty()) return "no end";
  const auto& body = events.back().body;
  if (const auto* failed = std::get_if<event::Failed>(&body)) return failed->message;
  if (const auto* midi = std::get_if<event::MidiImported>(&body)) {
    return "imported " + std::to_string(midi->score.events.size()) + " events";
  }
  for (const auto& e : events) {
    if (const auto* audio = std::get_if<event::AudioDecoded>(&e.body)) {
      return "decoded " + std::to_string(audio->decoded.audio->frame_count()) + " frames";
    }
  }
  return "ended otherwise";
}

template <class Job>
std::string run_job(Job request) {
  auto worker = spawn_worker({}, worker_test::stub_services());
  EXPECT_TRUE(worker);
  EXPECT_TRUE(worker->submit(WorkerRequest{{1, 1}, std::move(request)}));
  return outcome_of(worker_test::collect_until_done(*worker, 120s));
}

job::DecodeAudio decode(const fs::path& path) {
  job::DecodeAudio job;
  job.path = path;
  return job;
}

struct Case {
  std::string label;
  fs::path path;
  std::string outcome;  // a text that ends in "..." is matched up to there
};

void expect_outcome(const std::string& actual, const Case& c) {
  if (c.outcome.ends_with("...")) {
    EXPECT_EQ(actual.substr(0, c.outcome.size() - 3), c.outcome.substr(0, c.outcome.size() - 3)) << c.label;
  } else {
    EXPECT_EQ(actual, c.outcome) << c.label;
  }
}

TEST(HostileInput, AudioFilesEndWithTheirTexts) {
  tolvane_testing::TempDir dir;
  const fs::path fifo = tolvane_testing::make_fifo(dir.path(), "pipe.wav");
  const Case cases[] = {
      {"FIFO", fifo, "Could not open pipe.wav: it is not a regular file."},
      {"/dev/zero", "/dev/zero", "Could not open zero: it is not a regular file."},
      {"1 Hz", tolvane_testing::make_silent_wav(dir.path(), "one.wav", 1, 1, 88000),
       "Could not open one.wav: its sample rate is one Tolvane does not read (decoded sample rate 1 Hz is outside "
       "8000..=384000 Hz)."},
      {"10 MHz", tolvane_testing::make_silent_wav(dir.path(), "ten.wav", 10000000, 1, 88000),
       "Could not open ten.wav: its sample rate is one Tolvane does not read (decoded sample rate 10000000 Hz is "
       "outside 8000..=384000 Hz)."},
      {"64 channels", tolvane_testing::make_silent_wav(dir.path(), "wide.wav", 44100, 64, 4410),
       "Could not open wide.wav: it has more channels than Tolvane reads (audio decoded channel count exceeds its "
       "limit (64 > 32))."},
      // Refused on its header's length: 600 s x 192 kHz x 8 channels is more than an hour of
      // 48 kHz stereo, which holds 3:45 of this format.
      {"silent 7.1 FLAC", tolvane_testing::make_silent_surround_flac(dir.path()),
       "Could not open surround.flac: songs longer than 3 minutes and 45 seconds are not supported."},
      {"240-byte name", tolvane_testing::make_silent_wav(dir.path(), std::string(236, 'n') + ".wav", 44100, 2, 4410),
       "decoded 4410 frames"},
      {"non-UTF-8 name", tolvane_testing::make_silent_wav(dir.path(), "take\xff.wav", 44100, 2, 4410),
       "decoded 4410 frames"},
  };
  for (const auto& c : cases) expect_outcome(run_job(decode(c.path)), c);
}

TEST(HostileInput, MidiFilesEndWithTheirTexts) {
  tolvane_testing::TempDir dir;
  const fs::path fewer = dir / "fewer";
  fs::create_directories(fewer);
  const Case cases[] = {
      {"FIFO", tolvane_testing::make_fifo(dir.path(), "pipe.mid"), "Could not import pipe.mid: it is not a regular file."},
      {"/dev/zero", "/dev/zero", "Could not import zero: it is not a regular file."},
      {"2,000,001 events", tolvane_testing::make_many_note_midi(dir.path(), 2000001),
       "Could not import many-notes.mid: midi parse failed: invalid SMF data: invalid midi: the file holds more than "
       "300000 events."},
      {"60,001 drum events", tolvane_testing::make_many_note_midi(fewer, 60001),
       "Could not import many-notes.mid: the MIDI file holds more than 60000 drum events."},
      {"huge deltas", tolvane_testing::make_huge_delta_midi(dir.path()),
       "Could not import huge-delta.mid: scores longer than 60 minutes are not supported."},
  };
  for (const auto& c : cases) expect_outcome(run_job(job::ImportMidi{c.path}), c);
}

// A MIDI file that is damaged, or timed in frames, is told in the application's words: not the
// reader's "malformed midi: track chunk ends inside an event" or "Fps25".
TEST(HostileInput, MidiFilesAreToldInTheApplicationsWords) {
  tolvane_testing::TempDir dir;
  const auto midi = [](std::string division, std::string track) {
    const auto u32 = [](std::size_t n) {
      return std::string{static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                         static_cast<char>(n)};
    };
    return std::string("MThd") + u32(6) + std::string("\0\0\0\1", 4) + division + "MTrk" + u32(track.size()) + track;
  };
  const std::string kick("\x00\x99\x24\x64\x60\x89\x24\x00\x00\xFF\x2F\x00", 12);
  const std::string beats("\x01\xE0", 2), frames("\xE7\x28", 2);
  tolvane_testing::write_file(dir / "cut.mid", midi(beats, kick.substr(0, 6)));
  tolvane_testing::write_file(dir / "film.mid", midi(frames, kick));
  tolvane_testing::write_file(dir / "kick.mid", midi(beats, kick));
  const Case cases[] = {
      {"chunk ends inside an event", dir / "cut.mid",
       "Could not import cut.mid: the MIDI file is damaged: a track's events break off or hold bytes out of place."},
      {"SMPTE at 25 frames", dir / "film.mid",
       "Could not import film.mid: the MIDI file is timed in video frames (SMPTE); only files timed in beats can be "
       "imported."},
      {"one kick", dir / "kick.mid", "imported 1 events"},
  };
  for (const auto& c : cases) expect_outcome(run_job(job::ImportMidi{c.path}), c);
}

TEST(HostileInput, ProjectFilesEndWithTheirTexts) {
  tolvane_testing::TempDir dir;
  const Case cases[] = {
      {"FIFO", tolvane_testing::make_fifo(dir.path(), "pipe.tolv"), "not a regular file"},
      {"/dev/zero", "/dev/zero", "not a regular file"},
      // Source and stems are a FLAC of an hour and a minute: refused on its header.
      {"long FLAC in a bundle",
       tolvane_testing::make_flac_bundle(dir.path(), tolvane_testing::make_silent_flac(dir.path(), "long.flac", 8000, 1, 3660)),
       "Could not open long.tolv: songs longer than 60 minutes are not supported."},
      // A second of song with stems of a minute: the stems are refused before they are decoded.
      {"stems longer than their source",
       tolvane_testing::make_flac_bundle(dir.path(), tolvane_testing::make_silent_flac(dir.path(), "short.flac", 8000, 1, 1),
                                         tolvane_testing::make_silent_flac(dir.path(), "minute.flac", 8000, 1, 60)),
       "Could not open short.tolv: the project bundle is damaged: its drums stem is longer than its source."},
      {"lying 1 GiB source", tolvane_testing::make_lying_bundle(dir.path(), 100000),
       "Could not open lying.tolv: the project bundle is damaged: asset 'assets/source.wav' is shorter than its "
       "record."},
  };
  for (const auto& c : cases) {
    const std::string outcome = run_job(job::OpenProject{c.path});
    EXPECT_NE(outcome.find(c.outcome), std::string::npos) << c.label << ": " << outcome;
  }
}

}  // namespace
}  // namespace tolvane_engine
