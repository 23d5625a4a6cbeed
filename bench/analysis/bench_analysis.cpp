// Prints onset precision, recall and F-measure (±50 ms, ±25 ms) per kit piece and overall, a confusion
// table, timing error, tempo accuracy and speed, beside aubio's onset and tempo on the same renderings.
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "drum_fixtures.hpp"
#include "midi_core/drum_import.hpp"
#include "onset_core/drum_hits.hpp"
#include "onset_scoring.hpp"
#include "score_core/drum_kinds.hpp"

namespace {

double cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec) + u.ru_utime.tv_usec / 1e6 + static_cast<double>(u.ru_stime.tv_sec) +
         u.ru_stime.tv_usec / 1e6;
}

std::string capture(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

std::vector<double> aubio_onsets(const std::filesystem::path& wav) {
  std::vector<double> times;
  const std::string text = capture("aubioonset -i '" + wav.string() + "' 2>/dev/null");
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    if (end > pos) times.push_back(std::stod(text.substr(pos, end - pos)) * 1000.0);
    pos = end + 1;
  }
  return times;
}

// Debian's aubio-tools has no aubiotempo program; `aubio tempo` prints the same estimate as "N bpm".
double aubio_tempo(const std::filesystem::path& wav) {
  const std::string text = capture("aubio tempo '" + wav.string() + "' 2>/dev/null");
  return text.empty() ? 0.0 : std::stod(text);
}

int piece_of_key(std::uint8_t key) {
  const auto mapped = midi_core::gm_note_to_piece(key);
  return mapped ? static_cast<int>(mapped->first) : -1;
}

bool within_4_percent(double bpm, double truth) { return std::fabs(bpm - truth) <= 0.04 * truth; }

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path dir = argc > 1 ? argv[1] : std::filesystem::temp_directory_path() / "tolvane-bench-analysis";
  std::filesystem::create_directories(dir);
  constexpr int kPieces = 10;
  std::array<OnsetScore, kPieces> per_piece50{}, per_piece25{};
  OnsetScore all50, all25, aubio50, aubio25;
  std::array<std::array<int, kPieces + 1>, kPieces> confusion{};
  int tempo_ok = 0, aubio_tempo_ok = 0;
  double audio_seconds = 0, analysis_cpu = 0;

  std::printf("FluidR3 GM drum kit %d, rendered dry and normalized to -1 dBFS, analysed as drum stems\n\n",
              std::getenv("TOLVANE_BENCH_KIT") ? std::atoi(std::getenv("TOLVANE_BENCH_KIT")) : 0);
  std::printf("%-16s %7s %8s %8s %8s %8s %8s\n", "groove", "bpm", "ours", "aubio", "F50", "aubioF50", "hits");
  for (const Groove& g : bench_grooves()) {
    const std::vector<float> mono = render_groove(g, dir);
    const double t0 = cpu_seconds();
    const auto analysis = onset_core::detect_drum_hits_mono(mono, 44100, {34, 0.62f, true});
    analysis_cpu += cpu_seconds() - t0;
    audio_seconds += static_cast<double>(mono.size()) / 44100.0;
    if (!analysis) {
      std::printf("%s: %s\n", g.name.c_str(), analysis.error().message.c_str());
      return 1;
    }
    std::vector<double> truth, detected;
    std::array<std::vector<double>, kPieces> truth_by, detected_by;
    for (const auto& h : g.hits) {
      truth.push_back(h.time_ms);
      truth_by[piece_of_key(h.key)].push_back(h.time_ms);
    }
    for (const auto& e : analysis->events) {
      detected.push_back(static_cast<double>(e.timestamp_ms));
      detected_by[static_cast<int>(e.piece)].push_back(static_cast<double>(e.timestamp_ms));
    }
    truth = unique_times(truth, 1);
    detected = unique_times(detected, 1);
    for (int p = 0; p < kPieces; ++p) {
      std::sort(truth_by[p].begin(), truth_by[p].end());
      per_piece50[p].add(score_onsets(truth_by[p], detected_by[p], 50));
      per_piece25[p].add(score_onsets(truth_by[p], detected_by[p], 25));
    }
    const OnsetScore s50 = score_onsets(truth, detected, 50);
    all50.add(s50);
    all25.add(score_onsets(truth, detected, 25));
    const auto wav = dir / (g.name + ".wav");
    const std::vector<double> aubio = aubio_onsets(wav);
    const OnsetScore a50 = score_onsets(truth, aubio, 50);
    aubio50.add(a50);
    aubio25.add(score_onsets(truth, aubio, 25));

    // Confusion: each true hit against the detections within ±50 ms (its own piece when present).
    for (const auto& h : g.hits) {
      const int p = piece_of_key(h.key);
      int column = kPieces;
      double best = 51;
      for (const auto& e : analysis->events) {
        const double d = std::fabs(static_cast<double>(e.timestamp_ms) - h.time_ms);
        if (d > 50) continue;
        if (static_cast<int>(e.piece) == p) {
          column = p;
          break;
        }
        if (d < best) {
          best = d;
          column = static_cast<int>(e.piece);
        }
      }
      ++confusion[p][column];
    }
    const double ours_bpm = analysis->tempo_detected ? analysis->tempo_bpm : 0.0;
    const double theirs_bpm = aubio_tempo(wav);
    tempo_ok += within_4_percent(ours_bpm, g.bpm);
    aubio_tempo_ok += within_4_percent(theirs_bpm, g.bpm);
    std::printf("%-16s %7.1f %8.1f %8.1f %8.3f %8.3f %8zu\n", g.name.c_str(), g.bpm, ours_bpm, theirs_bpm, s50.f(),
                a50.f(), analysis->events.size());
  }

  std::printf("\n%-12s %6s %6s %6s   %6s %6s %6s  %5s\n", "piece", "P50", "R50", "F50", "P25", "R25", "F25", "true");
  for (int p = 0; p < kPieces; ++p) {
    const auto& a = per_piece50[p];
    const auto& b = per_piece25[p];
    std::printf("%-12s %6.3f %6.3f %6.3f   %6.3f %6.3f %6.3f  %5d\n",
                std::string(score_core::to_string(static_cast<score_core::DrumKitPiece>(p))).c_str(), a.precision(),
                a.recall(), a.f(), b.precision(), b.recall(), b.f(), a.true_count);
  }
  std::printf("\nonsets overall   P50 %.3f R50 %.3f F50 %.3f | P25 %.3f R25 %.3f F25 %.3f\n", all50.precision(),
              all50.recall(), all50.f(), all25.precision(), all25.recall(), all25.f());
  std::printf("aubioonset       P50 %.3f R50 %.3f F50 %.3f | P25 %.3f R25 %.3f F25 %.3f\n", aubio50.precision(),
              aubio50.recall(), aubio50.f(), aubio25.precision(), aubio25.recall(), aubio25.f());
  std::printf("mean timing error (matched, ±50 ms): ours %.1f ms, aubio %.1f ms\n",
              all50.matched ? all50.abs_error_sum_ms / all50.matched : 0.0,
              aubio50.matched ? aubio50.abs_error_sum_ms / aubio50.matched : 0.0);
  const auto grooves = bench_grooves().size();
  std::printf("tempo within 4%%: ours %d/%zu, aubio tempo %d/%zu\n", tempo_ok, grooves, aubio_tempo_ok, grooves);
  std::printf("speed: %.1f s of audio in %.3f CPU s = %.0fx real time\n", audio_seconds, analysis_cpu,
              analysis_cpu > 0 ? audio_seconds / analysis_cpu : 0.0);

  std::printf("\nconfusion (rows true, columns detected within ±50 ms)\n%-11s", "");
  for (int p = 0; p < kPieces; ++p) std::printf("%6.5s", std::string(score_core::kPieceNames[p]).c_str());
  std::printf("%6s\n", "miss");
  for (int p = 0; p < kPieces; ++p) {
    std::printf("%-11s", std::string(score_core::kPieceNames[p]).c_str());
    for (int c = 0; c <= kPieces; ++c) std::printf("%6d", confusion[p][c]);
    std::printf("\n");
  }
  return 0;
}
