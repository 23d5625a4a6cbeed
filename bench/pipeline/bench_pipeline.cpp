// Prints how long the worker's heaviest everyday jobs take on 3-minute material, as seconds and
// as a real-time factor (processing time / audio time; below 1 is faster than real time).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "midi_core/drum_export.hpp"
#include "tolvane_engine/audio/audio_source.hpp"
#include "tolvane_engine/export/export_service.hpp"
#include "tolvane_engine/worker/analysis_pipeline.hpp"
#include "tolvane_engine/worker/midi_import.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using score_core::DrumKitPiece;

// Nominal length in seconds. The groove stops just short of it, and the PDF report prints this
// figure rather than a measured length.
constexpr double kSeconds = 180.0;
constexpr double kBpm = 100.0;

// Works on the steady clock, so a change to the system time during a run cannot distort a reading.
double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Takes a copy, so sorting leaves the caller's run order alone. The list must not be empty. Three
// runs give index 1 and five give index 2, the true middle; an even count would give the upper of
// the two middle values.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Eighth-note hats, kick on 1 and 3 (and the "and" of 3 every other bar), snare on 2 and 4,
// a crash every eight bars.
score_core::DrumScore three_minute_groove() {
  score_core::DrumScore score;
  score.title = "Bench Groove";
  score.tempo_bpm = static_cast<float>(kBpm);
  // At 100 beats a minute a quarter note lasts 600 ms, so an eighth is 300 ms.
  const double eighth_ms = 60000.0 / kBpm / 2.0;
  int n = 0;
  // The shared counter numbers the hits b0, b1 and so on, which keeps ids unique across all
  // pieces. Every hit is shifted by 500 ms, so the first one does not fall at time zero.
  const auto add = [&](double at_ms, DrumKitPiece piece, std::uint8_t velocity) {
    std::string id = "b";
    id += std::to_string(n++);
    score.events.push_back(score_core::DrumScoreEvent::create(
        std::move(id), static_cast<std::uint64_t>(500.0 + at_ms), 90, piece,
        score_core::DrumArticulation::Normal, velocity, 1.0f, score_core::DrumEventSource::Manual));
  };
  // 179000 / 300 truncates to 596 eighths. The last starts at 595 * 300 + 500 = 179000 ms, leaving
  // a second for it to ring within the nominal length.
  const int eighths = static_cast<int>((kSeconds - 1.0) * 1000.0 / eighth_ms);
  for (int e = 0; e < eighths; ++e) {
    // Eight eighths make a bar, so steps 0, 2, 4 and 6 are beats 1 to 4. For example, e = 13 is
    // bar 1, step 5: the "and" of 3 in an odd bar, which gets the extra kick.
    const int bar = e / 8, step = e % 8;
    const double at = e * eighth_ms;
    add(at, DrumKitPiece::ClosedHat, step % 2 ? 70 : 92);
    if (step == 0 || step == 4 || (step == 5 && bar % 2)) add(at, DrumKitPiece::Kick, 110);
    if (step == 2 || step == 6) add(at, DrumKitPiece::Snare, 108);
    if (step == 0 && bar % 8 == 0) add(at, DrumKitPiece::Crash, 100);
  }
  score.normalize();
  return score;
}

// A failed open also returns false, because writing to a failed stream leaves it failed.
bool write_bytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main() {
  // The process id keeps simultaneous runs out of each other's fixtures.
  const fs::path dir = fs::temp_directory_path() / ("bench-pipeline-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path mid = dir / "groove.mid";
  const fs::path wav = dir / "groove.wav";
  const auto groove = three_minute_groove();
  auto midi = midi_core::export_drum_midi(groove);
  if (!midi || !write_bytes(mid, *midi)) {
    std::fprintf(stderr, "could not write the MIDI fixture\n");
    return 1;
  }
  // Reverb and chorus are off (-R 0, -C 0), so the stem holds only the drum samples. The quotes
  // keep paths with spaces whole, and the sound font must exist at this exact path.
  const std::string render = "fluidsynth -ni -q -R 0 -C 0 -g 0.8 -r 44100 -F '" + wav.string() +
                             "' /usr/share/sounds/sf2/FluidR3_GM.sf2 '" + mid.string() + "' >/dev/null 2>&1";
  // A missing fluidsynth also lands here, since the shell then returns a nonzero status.
  if (std::system(render.c_str()) != 0) {
    std::fprintf(stderr, "fluidsynth could not render the drum stem\n");
    return 1;
  }

  constexpr int kRuns = 3;
  std::vector<double> decode_s, analysis_s, total_s;
  double audio_s = 0.0;
  std::size_t hits = 0;
  for (int run = 0; run < kRuns; ++run) {
    const auto start = Clock::now();
    auto decoded = tolvane_engine::load_audio_source(wav);
    if (!decoded) {
      std::fprintf(stderr, "%s\n", decoded.error().c_str());
      return 1;
    }
    decode_s.push_back(seconds_since(start));
    // The duration has to be read before the audio is moved into the analysis input below. That
    // move is also why each run decodes the file afresh.
    audio_s = decoded->audio->duration_seconds();
    const auto analysis_start = Clock::now();
    tolvane_engine::AnalysisInput input;
    input.audio = std::move(decoded->audio);
    input.input_kind = tolvane_engine::InputKind::DrumStem;
    input.title = "Bench Groove";
    auto outcome = tolvane_engine::run_analysis(std::move(input));
    analysis_s.push_back(seconds_since(analysis_start));
    total_s.push_back(seconds_since(start));
    // The outcome is a variant, so any alternative other than a result gives null here and ends
    // the benchmark.
    const auto* result = std::get_if<tolvane_engine::AnalysisResult>(&outcome);
    if (!result) {
      std::fprintf(stderr, "the analysis did not produce a score\n");
      return 1;
    }
    hits = result->score.events.size();
  }
  std::printf("transcription of a %.1f s drum stem (WAV decode to DrumScore), median of %d runs:\n", audio_s, kRuns);
  // Each median is taken separately, so decode and analysis need not add up to the total. A total
  // of 1.8 s for 180 s of audio would print a factor of 0.01. The hits compare counts only, not
  // positions or pieces.
  std::printf("  total %.3f s  real-time factor %.4f  (decode %.3f s, analysis %.3f s; %zu hits found of %zu played)\n",
              median(total_s), median(total_s) / audio_s, median(decode_s), median(analysis_s), hits,
              groove.events.size());

  constexpr int kExportRuns = 5;
  std::vector<double> import_s, pdf_s, both_s;
  std::uintmax_t pdf_bytes = 0;
  for (int run = 0; run < kExportRuns; ++run) {
    const auto start = Clock::now();
    auto score = tolvane_engine::import_midi_drums(mid);
    import_s.push_back(seconds_since(start));
    if (!score) {
      std::fprintf(stderr, "%s\n", score.error().c_str());
      return 1;
    }
    const auto pdf_start = Clock::now();
    auto written = tolvane_engine::export_pdf(*score, dir / "groove.pdf");
    pdf_s.push_back(seconds_since(pdf_start));
    both_s.push_back(seconds_since(start));
    if (!written) {
      std::fprintf(stderr, "%s\n", written.error().c_str());
      return 1;
    }
    // Read after both timings are stored, so the file size lookup is not counted.
    pdf_bytes = fs::file_size(*written);
  }
  std::printf("MIDI import of a %.0f s General MIDI file plus PDF export (%zu hits), median of %d runs:\n", kSeconds,
              groove.events.size(), kExportRuns);
  std::printf("  total %.4f s  (import %.4f s, PDF %.4f s, %ju bytes)\n", median(both_s), median(import_s),
              median(pdf_s), pdf_bytes);
  // With an error code, a failed cleanup does not throw, and the finished benchmark still exits
  // with 0.
  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}
