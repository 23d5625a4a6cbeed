// Peak memory of every file entry point on hostile and merely unusual input, each run in a
// child process of its own so its peak is its own. Prints one line per case: the entry, the
// input, the peak resident size and the outcome.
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
};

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
  if (outcome.size() > 110) outcome = outcome.substr(0, 107) + "...";
  std::printf("%-8s %-28s %9.1f MB  %s\n", c.entry.c_str(), c.input.c_str(), usage.ru_maxrss / 1024.0, outcome.c_str());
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
        return "opened, " + std::to_string(opened->audio->decoded.audio.frame_count()) + " frames decoded, " +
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

std::string exported(const score_core::DrumScore& score, const fs::path& target) {
  auto written = tolvane_engine::export_pdf(score, target);
  if (!written) return written.error();
  return "wrote " + std::to_string(fs::file_size(*written)) + " bytes";
}

}  // namespace

int main() {
  tolvane_testing::TempDir dir;
  const fs::path d = dir.path();
  std::printf("making the fixtures in %s\n", d.c_str());
  std::fflush(stdout);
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
      {"layout", "200,000 events", [&] {
         auto layout = tolvane_engine::layout_score(hats(200000), {});
         return std::to_string(layout.measures.size()) + " measures laid out";
       }},
      {"pdf", "200,000 events (legitimate)", [&] { return exported(hats(200000), d / "legit.pdf"); }},
      {"pdf", "200,001 events", [&] { return exported(hats(200001), d / "over.pdf"); }},
  };
  for (const auto& c : cases) measure(c);
  return 0;
}
