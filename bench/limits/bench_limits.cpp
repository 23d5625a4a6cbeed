// Peak memory of every file entry point on hostile and merely unusual input, and of legitimate
// songs of 5, 25 and 60 minutes opened and transcribed, each run in a child process of its own
// so its peak is its own. Prints one line per case: the entry, the input, the peak resident
// size, its goal where it has one, and the outcome. A song's goal is 3 x its decoded source's
// bytes + 300 MB; a hostile file's is 1000 MB, and a score with stray times 100 MB
// (`--stray-scores` runs those alone).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "codec_core/decode.hpp"
#include "resample_core/resample.hpp"
#include "tolvane_engine/export/export_service.hpp"
#include "tolvane_engine/layout/score_layout.hpp"
#include "tolvane_engine/project/bundle_open.hpp"
#include "tolvane_engine/project/bundle_save.hpp"
#include "tolvane_engine/project/project_document.hpp"
#include "tolvane_engine/worker/background_worker.hpp"
#include "tolvane_engine/worker/midi_import.hpp"
#include "tolvane_testing/fixtures.hpp"
#include "tolvane_testing/hostile_files.hpp"

namespace {

namespace fs = std::filesystem;
using Entry = std::function<std::string()>;

struct Case {
  std::string entry;
  std::string input;
  Entry run;
  double goal_mb = 0;  // 0: none
};

constexpr double kHostileGoalMb = 1000;
// A score's times cost nothing until they are checked: refusing one is a small matter.
constexpr double kHostilePdfGoalMb = 100;

// 3 x the decoded samples (4 bytes each) + 300 MB.
double song_goal_mb(std::uint64_t seconds, std::uint32_t rate, std::uint32_t channels) {
  return 3.0 * static_cast<double>(seconds * rate * channels * 4) / 1e6 + 300.0;
}

// Runs the case in a child; its outcome comes back through a pipe, its peak from wait4.
void measure(const Case& c) {
  int fds[2];
  if (::pipe(fds) != 0) return;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    const std::string outcome = c.run();
    (void)!::write(fds[1], outcome.data(), outcome.size());
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string outcome;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) outcome.append(buffer, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  if (!WIFEXITED(status)) outcome = "killed by signal " + std::to_string(WTERMSIG(status));
  if (outcome.size() > 100) outcome = outcome.substr(0, 97) + "...";
  const double peak_mb = usage.ru_maxrss * 1024.0 / 1e6;
  char goal[32] = "";
  if (c.goal_mb > 0) std::snprintf(goal, sizeof goal, "<= %.0f MB %s", c.goal_mb, peak_mb <= c.goal_mb ? "met" : "MISSED");
  std::printf("%-10s %-34s %9.1f MB  %-18s %s\n", c.entry.c_str(), c.input.c_str(), peak_mb, goal, outcome.c_str());
  std::fflush(stdout);
}

std::string decoded(const fs::path& path) {
  auto audio = codec_core::decode_audio_file(path);
  if (!audio) return audio.error().to_string();
  return "decoded " + std::to_string(audio->frame_count()) + " frames";
}

std::string imported(const fs::path& path) {
  auto score = tolvane_engine::import_midi_drums(path);
  if (!score) return score.error();
  return "imported " + std::to_string(score->events.size()) + " events, " + std::to_string(score->measure_count()) +
         " measures";
}

std::string opened(const fs::path& path) {
  auto project = tolvane_engine::open_project_file(path);
  return project ? std::string("opened") : project.error().message();
}

// Bytes this process has read through read(2) and pread(2) so far, all threads together.
std::uint64_t bytes_read() {
  std::FILE* io = std::fopen("/proc/self/io", "r");
  if (io == nullptr) return 0;
  unsigned long long rchar = 0;
  if (std::fscanf(io, "rchar: %llu", &rchar) != 1) rchar = 0;
  std::fclose(io);
  return rchar;
}

std::string megabytes(std::uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
  return text;
}

// The worker's open job, as the application runs it: the bundle checked, then its audio decoded;
// prints the file's size beside the bytes the job read.
std::string opened_by_job(const fs::path& path) {
  using namespace tolvane_engine;
  const std::uint64_t read_before = bytes_read();
  const auto read_text = [&] {
    return megabytes(bytes_read() - read_before) + " read of a " + megabytes(fs::file_size(path)) + " bundle";
  };
  auto worker = spawn_worker({});
  if (!worker) return worker.error();
  if (auto posted = worker->submit(WorkerRequest{{1, 1}, job::OpenProject{path}}); !posted) return posted.error();
  for (;;) {
    while (auto next = worker->try_recv_event()) {
      if (const auto* failed = std::get_if<event::Failed>(&next->body)) return failed->message;
      if (const auto* opened = std::get_if<event::ProjectOpened>(&next->body)) {
        if (!opened->audio) return "opened without audio";
        return "opened, " + std::to_string(opened->audio->decoded.audio->frame_count()) + " frames decoded, " +
               read_text();
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// A bundle whose only asset is the song as its source.
fs::path save_song_bundle(const fs::path& song, const fs::path& target) {
  tolvane_engine::TolvaneProjectDocument document;
  auto& session = document.project.session;
  session.input_kind = tolvane_engine::InputKind::AudioMix;
  session.source_path = song.string();
  session.source_fingerprint = tolvane_engine::SourceFingerprint{0, 0, *tolvane_engine::sha256_file_hex(song), {}, {}};
  tolvane_engine::PortableAudio audio{
      {}, tolvane_engine::PortableSourceFile{song, tolvane_engine::SourceOrigin::opened_by_user, std::nullopt}};
  auto saved = tolvane_engine::save_portable_project(target, document, audio);
  if (!saved) std::printf("could not save %s: %s\n", target.c_str(), saved.error().message().c_str());
  return target;
}

// A song as the application saves it after a separation: the source and both stems, each the
// song's length in 16-bit stereo at 44.1 kHz. Made in a child so this process stays small (its
// pages would count in every measured child's peak).
fs::path save_song_with_stems(const fs::path& dir, std::uint64_t seconds) {
  const fs::path target = dir / ("song-" + std::to_string(seconds / 60) + "min.tolv");
  const pid_t pid = ::fork();
  if (pid == 0) {
    using namespace tolvane_engine;
    const auto song = tolvane_testing::make_silent_wav(dir, "stems-source.wav", 44100, 2, 44100 * seconds);
    TolvaneProjectDocument document;
    auto& session = document.project.session;
    session.input_kind = InputKind::AudioMix;
    session.source_path = song.string();
    session.source_fingerprint = SourceFingerprint{0, 0, *sha256_file_hex(song), {}, {}};
    const auto stem = share_audio(pcm_core::AudioBuffer{pcm_core::ChannelLayout::stereo(),
                                                        std::vector<float>(2 * 44100 * seconds, 0.0f), 44100, false});
    std::vector<StemTrack> stems = {StemTrack::create("drums", "drums", "Drums", stem, 1.0f),
                                    StemTrack::create("other", "other", "Accompaniment", stem, std::nullopt)};
    for (const auto& t : stems)
      session.mixer.stems.push_back(MixerStemState{t.id, t.kind, t.label, 1.0f, false, false, t.duration_ms, {}});
    auto saved = save_portable_project(target, document, PortableAudio{stems, PortableSourceFile{song, SourceOrigin::opened_by_user, {}}});
    if (!saved) std::printf("could not save %s: %s\n", target.c_str(), saved.error().message().c_str());
    fs::remove(song);
    ::_exit(saved ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return target;
}

// The worker's decode job that goes on to transcribe, as opening a song does (no model here,
// so the analysis reads the song itself).
std::string transcribed_by_job(const fs::path& path) {
  using namespace tolvane_engine;
  auto worker = spawn_worker({});
  if (!worker) return worker.error();
  job::DecodeAudio decode;
  decode.path = path;
  decode.analyse = true;
  if (auto posted = worker->submit(WorkerRequest{{1, 1}, std::move(decode)}); !posted) return posted.error();
  std::string decoded;
  for (;;) {
    while (auto next = worker->try_recv_event()) {
      if (const auto* failed = std::get_if<event::Failed>(&next->body)) return decoded + failed->message;
      if (const auto* audio = std::get_if<event::AudioDecoded>(&next->body))
        decoded = std::to_string(audio->decoded.audio->frame_count()) + " frames decoded, then: ";
      if (const auto* done = std::get_if<event::Transcribed>(&next->body))
        return decoded + std::to_string(done->result.score.events.size()) + " hits";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

score_core::DrumScore hats(std::uint64_t events) {
  score_core::DrumScore score;
  score.title = "Hats";
  score.tempo_bpm = 120.0f;
  for (std::uint64_t i = 0; i < events; ++i) {
    score.events.push_back(score_core::DrumScoreEvent::create(
        "e" + std::to_string(i), i * 50, 40, score_core::DrumKitPiece::ClosedHat, score_core::DrumArticulation::Normal,
        90, 1.0f, score_core::DrumEventSource::Midi));
  }
  score.duration_ms = events * 50;
  return score;
}

// One hit at `at_ms` and, with `span_from`, another at 0: a score whose times nothing checked.
score_core::DrumScore stray_hits(std::uint64_t at_ms, bool span_from_zero = false) {
  score_core::DrumScore score;
  score.title = "Stray";
  for (std::uint64_t t : span_from_zero ? std::vector<std::uint64_t>{0, at_ms} : std::vector<std::uint64_t>{at_ms})
    score.events.push_back(score_core::DrumScoreEvent::create("e" + std::to_string(t), t, 40, score_core::DrumKitPiece::Kick,
                                                              score_core::DrumArticulation::Normal, 90, 1.0f,
                                                              score_core::DrumEventSource::Midi));
  return score;
}

// The score as a legacy project document (project.json alone).
fs::path project_of(const fs::path& dir, const std::string& name, score_core::DrumScore score) {
  tolvane_engine::TolvaneProjectDocument document;
  document.schema_version = 1;
  document.project.session.input_kind = tolvane_engine::InputKind::Midi;
  document.project.session.score = std::move(score);
  tolvane_testing::write_file(dir / name, tolvane_engine::write_project_document(document));
  return dir / name;
}

// 181 bytes of MIDI: twenty of the longest delta times at the slowest tempo, then one kick.
fs::path fifty_thousand_hours_midi(const fs::path& dir) {
  std::string track = std::string("\x00\xFF\x51\x03\xFF\xFF\xFF", 7);
  for (int i = 0; i < 20; ++i) track += std::string("\xFF\xFF\xFF\x7F\xFF\x01\x00", 7);
  track += std::string("\x00\x99\x24\x64\x00\x89\x24\x00\x00\xFF\x2F\x00", 12);
  std::string file = std::string("MThd\0\0\0\6\0\0\0\1\x01\xE0MTrk", 18);
  for (int shift = 24; shift >= 0; shift -= 8) file.push_back(static_cast<char>((track.size() >> shift) & 0xFF));
  tolvane_testing::write_file(dir / "hours.mid", file + track);
  return dir / "hours.mid";
}

std::string exported(const score_core::DrumScore& score, const fs::path& target) {
  auto written = tolvane_engine::export_pdf(score, target);
  if (!written) return written.error();
  return "wrote " + std::to_string(fs::file_size(*written)) + " bytes";
}

}  // namespace

int main(int argc, char** argv) {
  tolvane_testing::TempDir dir;
  const fs::path d = dir.path();
  std::printf("making the fixtures in %s\n", d.c_str());
  std::fflush(stdout);
  // Scores whose times nothing checked: refused where they come in, and by the export itself.
  const auto far = project_of(d, "far.json", stray_hits(std::uint64_t{1} << 63));
  const auto distant = project_of(d, "distant.json", stray_hits(1000000000000));
  const auto hours_midi = fifty_thousand_hours_midi(d);
  const std::vector<Case> stray = {
      {"open", "a hit at 2^63 ms", [&] { return opened(far); }, kHostilePdfGoalMb},
      {"open", "a hit at 10^12 ms", [&] { return opened(distant); }, kHostilePdfGoalMb},
      {"midi", "52,000 hours in 181 bytes", [&] { return imported(hours_midi); }, kHostilePdfGoalMb},
      {"pdf", "a hit at 2^63 ms", [&] { return exported(stray_hits(std::uint64_t{1} << 63), d / "far.pdf"); },
       kHostilePdfGoalMb},
      {"pdf", "a hit at 10^12 ms", [&] { return exported(stray_hits(1000000000000), d / "distant.pdf"); },
       kHostilePdfGoalMb},
      {"pdf", "52,000 hours", [&] { return exported(stray_hits(std::uint64_t{52000} * 3600000, true), d / "hours.pdf"); },
       kHostilePdfGoalMb},
  };
  // --stray-scores: only these, without the minutes of songs the rest makes first.
  if (argc > 1 && std::string(argv[1]) == "--stray-scores") {
    for (const auto& c : stray) measure(c);
    return 0;
  }
  const auto fifo = tolvane_testing::make_fifo(d, "pipe.wav");
  const auto one_hertz = tolvane_testing::make_silent_wav(d, "one-hertz.wav", 1, 1, 88000);
  const auto ten_megahertz = tolvane_testing::make_silent_wav(d, "ten-megahertz.wav", 10000000, 1, 88000);
  const auto wide = tolvane_testing::make_silent_wav(d, "sixty-four.wav", 44100, 64, 44100);
  const auto song = tolvane_testing::make_silent_wav(d, "song.wav", 44100, 2, 44100 * 300);
  const auto long_name = tolvane_testing::make_silent_wav(d, std::string(236, 'n') + ".wav", 44100, 2, 44100);
  const auto odd_name = tolvane_testing::make_silent_wav(d, "take\xff.wav", 44100, 2, 44100);
  const auto surround = tolvane_testing::make_silent_surround_flac(d);
  const auto many = tolvane_testing::make_many_note_midi(d, 2000001);
  const auto huge_delta = tolvane_testing::make_huge_delta_midi(d);
  const auto midi_fifo = tolvane_testing::make_fifo(d, "pipe.mid");
  const auto project_fifo = tolvane_testing::make_fifo(d, "pipe.tolv");
  // 20 minutes of 16-bit stereo: a 211 MB source.
  const auto long_song = save_song_bundle(tolvane_testing::make_silent_wav(d, "long.wav", 44100, 2, 44100 * 1200),
                                          d / "long.tolv");
  // Hostile files: four and a half hours of silence as FLAC, a bundle of it as the
  // source and both stems, and a bundle whose records claim a 1 GiB source it does not hold.
  const auto hours_flac = tolvane_testing::make_silent_flac(d, "hours.flac", 44100, 2, 16200);
  const auto hours_bundle = tolvane_testing::make_flac_bundle(d, hours_flac);
  const auto hours_8k = tolvane_testing::make_silent_flac(d, "hours-8k.flac", 8000, 1, 16200);
  const auto lying = tolvane_testing::make_lying_bundle(d, 7400000);
  // A second of song whose stems claim 59 minutes each: 1.2 GB apiece once decoded.
  const auto long_stems = tolvane_testing::make_flac_bundle(d, tolvane_testing::make_silent_flac(d, "second.flac", 44100, 2, 1),
                                                            tolvane_testing::make_silent_flac(d, "stems.flac", 44100, 2, 3540));
  std::vector<std::pair<std::uint64_t, fs::path>> songs;
  for (std::uint64_t minutes : {5, 25, 60}) {
    songs.emplace_back(minutes * 60, save_song_with_stems(d, minutes * 60));
    songs.emplace_back(minutes * 60, tolvane_testing::make_silent_wav(d, std::to_string(minutes) + "min.wav", 44100, 2,
                                                                     44100 * 60 * minutes));
  }

  pcm_core::AudioBuffer one_hertz_buffer;
  one_hertz_buffer.layout = pcm_core::ChannelLayout::mono();
  one_hertz_buffer.sample_rate = 1;
  one_hertz_buffer.samples.assign(88000, 0.0f);

  const std::vector<Case> cases = {
      {"decode", "FIFO", [&] { return decoded(fifo); }},
      {"decode", "/dev/zero", [&] { return decoded("/dev/zero"); }},
      {"decode", "1 Hz WAV", [&] { return decoded(one_hertz); }},
      {"decode", "10 MHz WAV", [&] { return decoded(ten_megahertz); }},
      {"decode", "64-channel WAV", [&] { return decoded(wide); }},
      {"decode", "silent 7.1 FLAC, 192 kHz", [&] { return decoded(surround); }},
      {"decode", "240-byte name", [&] { return decoded(long_name); }},
      {"decode", "non-UTF-8 name", [&] { return decoded(odd_name); }},
      {"decode", "5 min stereo (legitimate)", [&] { return decoded(song); }},
      {"resample", "88000 frames at 1 Hz", [&] {
         auto out = resample_core::resample_buffer(one_hertz_buffer, 44100);
         return out ? std::string("resampled") : out.error().to_string();
       }},
      {"midi", "FIFO", [&] { return imported(midi_fifo); }},
      {"midi", "/dev/zero", [&] { return imported("/dev/zero"); }},
      {"midi", "2,000,001 events", [&] { return imported(many); }},
      {"midi", "huge deltas", [&] { return imported(huge_delta); }},
      {"open", "FIFO", [&] { return opened(project_fifo); }},
      {"open", "/dev/zero", [&] { return opened("/dev/zero"); }},
      {"open", "211 MB source (legitimate)", [&] { return opened_by_job(long_song); }},
      {"layout", "60,000 events", [&] {
         auto layout = tolvane_engine::layout_score(hats(60000), {});
         return std::to_string(layout.measures.size()) + " measures laid out";
       }},
      {"pdf", "60,000 events (legitimate)", [&] { return exported(hats(60000), d / "legit.pdf"); }},
      {"pdf", "60,001 events", [&] { return exported(hats(60001), d / "over.pdf"); }},
  };
  const std::vector<Case> hostile = {
      {"open", "4.5 h FLAC as source and stems", [&] { return opened_by_job(hours_bundle); }, kHostileGoalMb},
      {"transcribe", "4.5 h FLAC at 8 kHz", [&] { return transcribed_by_job(hours_8k); }, kHostileGoalMb},
      {"transcribe", "4.5 h FLAC at 44.1 kHz", [&] { return transcribed_by_job(hours_flac); }, kHostileGoalMb},
      {"open", "1 GiB source claimed in 7.4 MB", [&] { return opened_by_job(lying); }, kHostileGoalMb},
      {"open", "1 s source with 59 min stems", [&] { return opened_by_job(long_stems); }, kHostileGoalMb},
  };
  for (const auto& c : cases) measure(c);
  for (const auto& c : stray) measure(c);
  for (const auto& c : hostile) measure(c);
  for (std::size_t i = 0; i < songs.size(); i += 2) {
    const std::uint64_t seconds = songs[i].first;
    const std::string length = std::to_string(seconds / 60) + " min stereo 44.1 kHz";
    const double goal = song_goal_mb(seconds, 44100, 2);
    measure({"open", length + " + 2 stems", [&, i] { return opened_by_job(songs[i].second); }, goal});
    measure({"transcribe", length, [&, i] { return transcribed_by_job(songs[i + 1].second); }, goal});
  }
  return 0;
}
