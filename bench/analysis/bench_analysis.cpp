// Drum analysis accuracy and speed on the development corpus: per-class precision, recall and
// F-measure at ±50 ms, onset F beside `aubioonset -O specflux` on the same files, a confusion table,
// tempo within 4 % and speed, each for the tuning and the held-out soundfonts.
//   bench-analysis [--dir DIR] [--files] [--dump DIR]
// --dump writes, for each -1 dBFS file, its frame records (NAME.f32, 30 floats a frame), its true hits
// (NAME.truth.txt: bpm, then ms key), each frame's onset time (NAME.ms.u32), our events (NAME.events.txt: ms
// piece velocity) and the envelope tempo estimate (NAME.tempo.txt: bpm confidence, or "none") for the tuning script.
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bpm_core/tempo.hpp"
#include "drum_fixtures.hpp"
#include "midi_core/drum_import.hpp"
#include "onset_core/band_onsets.hpp"
#include "onset_core/drum_hits.hpp"
#include "onset_core/frame_features.hpp"
#include "onset_scoring.hpp"

namespace {

namespace fs = std::filesystem;

double cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec) + u.ru_utime.tv_usec / 1e6 + static_cast<double>(u.ru_stime.tv_sec) +
         u.ru_stime.tv_usec / 1e6;
}

// A reference tool's output, kept beside the rendering so reruns only time our own analysis.
std::string cached_output(const std::string& command, const fs::path& cache) {
  if (fs::exists(cache)) {
    std::ifstream in(cache);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  std::ofstream(cache) << out;
  return out;
}

std::vector<double> aubio_onsets(const fs::path& wav) {
  std::vector<double> times;
  std::istringstream in(cached_output("aubioonset -O specflux -i '" + wav.string() + "' 2>/dev/null",
                                      fs::path(wav).replace_extension(".aubio-onsets.txt")));
  for (double t; in >> t;) times.push_back(t * 1000.0);
  return times;
}

// Debian's aubio-tools has no aubiotempo program; `aubio tempo` prints the same estimate as "N bpm".
double aubio_tempo(const fs::path& wav) {
  const std::string text = cached_output("aubio tempo '" + wav.string() + "' 2>/dev/null",
                                         fs::path(wav).replace_extension(".aubio-tempo.txt"));
  return text.empty() ? 0.0 : std::atof(text.c_str());
}

// The classes scored: kick, snare, hi-hat (closed, open, pedal), ride, crash, toms.
constexpr int kClasses = 6;
constexpr const char* kClassNames[kClasses] = {"KD", "SD", "HH", "RD", "CY", "TT"};

int class_of(score_core::DrumKitPiece piece) {
  using P = score_core::DrumKitPiece;
  switch (piece) {
    case P::Kick: return 0;
    case P::Snare: return 1;
    case P::ClosedHat:
    case P::OpenHat:
    case P::PedalHat: return 2;
    case P::Ride: return 3;
    case P::Crash: return 4;
    case P::LowTom:
    case P::MidTom:
    case P::HighTom: return 5;
  }
  return 1;
}

int class_of_key(std::uint8_t key) {
  const auto mapped = midi_core::gm_note_to_piece(key);
  return mapped ? class_of(mapped->first) : -1;
}

bool within_4_percent(double bpm, double truth) { return std::fabs(bpm - truth) <= 0.04 * truth; }

struct Tally {
  std::array<OnsetScore, kClasses> classes{};
  OnsetScore ours, aubio;
  std::array<std::array<int, kClasses + 1>, kClasses> confusion{};
  int grooves = 0, tempo_ok = 0, aubio_tempo_ok = 0;
};

void score_file(const Groove& g, const onset_core::DrumHitAnalysis& analysis, const std::vector<double>& aubio,
                double aubio_bpm, Tally& tally) {
  std::vector<double> truth, detected;
  std::array<std::vector<double>, kClasses> truth_by, detected_by;
  for (const auto& h : g.hits) {
    truth.push_back(h.time_ms);
    truth_by[class_of_key(h.key)].push_back(h.time_ms);
  }
  for (const auto& e : analysis.events) {
    detected.push_back(static_cast<double>(e.timestamp_ms));
    detected_by[class_of(e.piece)].push_back(static_cast<double>(e.timestamp_ms));
  }
  for (int c = 0; c < kClasses; ++c) {
    tally.classes[c].add(score_onsets(unique_times(truth_by[c], 1), unique_times(detected_by[c], 1), 50));
  }
  truth = unique_times(truth, 1);
  tally.ours.add(score_onsets(truth, unique_times(detected, 1), 50));
  tally.aubio.add(score_onsets(truth, aubio, 50));
  // Confusion: each true hit against the detections within ±50 ms (its own class when present).
  for (const auto& h : g.hits) {
    const int want = class_of_key(h.key);
    int column = kClasses;
    double best = 51;
    for (const auto& e : analysis.events) {
      const double d = std::fabs(static_cast<double>(e.timestamp_ms) - h.time_ms);
      if (d > 50) continue;
      if (class_of(e.piece) == want) {
        column = want;
        break;
      }
      if (d < best) {
        best = d;
        column = class_of(e.piece);
      }
    }
    ++tally.confusion[want][column];
  }
  ++tally.grooves;
  tally.tempo_ok += within_4_percent(analysis.tempo_detected ? analysis.tempo_bpm : 0.0, g.bpm);
  tally.aubio_tempo_ok += within_4_percent(aubio_bpm, g.bpm);
}

Tally merged(const Tally& a, const Tally& b) {
  Tally t = a;
  for (int c = 0; c < kClasses; ++c) {
    t.classes[c].add(b.classes[c]);
    for (int k = 0; k <= kClasses; ++k) t.confusion[c][k] += b.confusion[c][k];
  }
  t.ours.add(b.ours);
  t.aubio.add(b.aubio);
  t.grooves += b.grooves;
  t.tempo_ok += b.tempo_ok;
  t.aubio_tempo_ok += b.aubio_tempo_ok;
  return t;
}

void print_confusion(const char* title, const Tally& t) {
  std::printf("\nconfusion, %s (rows true, columns detected within ±50 ms)\n    ", title);
  for (const char* name : kClassNames) std::printf("%6s", name);
  std::printf("%6s\n", "miss");
  for (int c = 0; c < kClasses; ++c) {
    std::printf("%-4s", kClassNames[c]);
    for (int k = 0; k <= kClasses; ++k) std::printf("%6d", t.confusion[c][k]);
    std::printf("\n");
  }
}

void dump(const fs::path& to, const std::string& name, const Groove& g, const std::vector<float>& mono,
          const onset_core::DrumHitAnalysis& analysis) {
  // The same -1 dBFS peak the detector brings its input to.
  float peak = 0.0f;
  for (float v : mono) peak = std::fmax(peak, std::fabs(v));
  std::vector<float> leveled(mono);
  for (float& v : leveled) v *= peak > 0.0f ? 0.891f / peak : 1.0f;
  const auto records = onset_core::compute_frame_records(leveled, 44100);
  std::ofstream(to / (name + ".f32"), std::ios::binary)
      .write(reinterpret_cast<const char*>(records->data()),
             static_cast<std::streamsize>(records->size() * sizeof(onset_core::FrameFeatures)));
  std::vector<std::uint32_t> times(records->size());
  for (std::size_t i = 0; i < times.size(); ++i) {
    times[i] = static_cast<std::uint32_t>(onset_core::onset_time_ms(leveled, i, 44100));
  }
  std::ofstream(to / (name + ".ms.u32"), std::ios::binary)
      .write(reinterpret_cast<const char*>(times.data()), static_cast<std::streamsize>(times.size() * 4));
  std::ofstream truth(to / (name + ".truth.txt"));
  truth << g.bpm << "\n";
  for (const auto& h : g.hits) truth << h.time_ms << " " << int(h.key) << "\n";
  std::ofstream events(to / (name + ".events.txt"));
  for (const auto& e : analysis.events) events << e.timestamp_ms << " " << int(e.piece) << " " << int(e.velocity) << "\n";
  const auto ac = bpm_core::estimate_tempo_mono(leveled, 44100, bpm_core::TempoConfig{1024, 512, 60.0f, 200.0f});
  std::ofstream tempo(to / (name + ".tempo.txt"));
  if (ac) tempo << ac->bpm << " " << ac->confidence << "\n";
  else tempo << "none\n";
}

}  // namespace

int main(int argc, char** argv) {
  fs::path dir = fs::temp_directory_path() / "tolvane-bench-analysis-v2";
  bool files = false;
  fs::path dump_dir;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--dir") == 0 && i + 1 < argc) dir = argv[++i];
    else if (std::strcmp(argv[i], "--files") == 0) files = true;
    else if (std::strcmp(argv[i], "--dump") == 0 && i + 1 < argc) dump_dir = argv[++i];
  }
  fs::create_directories(dir);
  constexpr int kLevels[2] = {-1, -20};
  Tally tally[2][2];  // [held out][level]
  double audio_seconds = 0, analysis_cpu = 0;
  const auto grooves = bench_grooves();
  const auto fonts = bench_soundfonts();

  std::printf("corpus: %zu General MIDI grooves x %zu soundfonts x peaks -1 and -20 dBFS, analysed as drum stems\n",
              grooves.size(), fonts.size());
  for (const Soundfont& f : fonts) std::printf("  %-15s %s\n", f.name.c_str(), f.held_out ? "held-out" : "tuning");
  if (files) std::printf("\n%-13s %-15s %4s %6s %6s %6s %6s %6s\n", "groove", "soundfont", "dB", "bpm", "ours", "aubio", "F", "aubioF");
  for (const Soundfont& font : fonts) {
    for (const Groove& g : grooves) {
      for (int level = 0; level < 2; ++level) {
        const Rendering r = render_groove(g, font, kLevels[level], dir);
        const double t0 = cpu_seconds();
        const auto analysis = onset_core::detect_drum_hits_mono(r.mono, 44100, {34, 0.62f, true});
        analysis_cpu += cpu_seconds() - t0;
        audio_seconds += static_cast<double>(r.mono.size()) / 44100.0;
        if (!analysis) {
          std::printf("%s: %s\n", g.name.c_str(), analysis.error().message.c_str());
          return 1;
        }
        if (!dump_dir.empty() && level == 0) {
          fs::create_directories(dump_dir);
          dump(dump_dir, g.name + "." + font.name, g, r.mono, *analysis);
        }
        Tally one;
        const auto aubio = aubio_onsets(r.wav);
        const double aubio_bpm = aubio_tempo(r.wav);
        score_file(g, *analysis, aubio, aubio_bpm, one);
        tally[font.held_out][level] = merged(tally[font.held_out][level], one);
        if (files) {
          std::printf("%-13s %-15s %4d %6.1f %6.1f %6.1f %6.3f %6.3f\n", g.name.c_str(), font.name.c_str(),
                      kLevels[level], g.bpm, analysis->tempo_detected ? analysis->tempo_bpm : 0.0, aubio_bpm,
                      one.ours.f(), one.aubio.f());
        }
      }
    }
  }

  const Tally split[2] = {merged(tally[0][0], tally[0][1]), merged(tally[1][0], tally[1][1])};
  std::printf("\n%-6s | %-23s | %-23s | %5s %5s\n", "", "tuning", "held-out", "true", "");
  std::printf("%-6s | %7s %7s %7s | %7s %7s %7s |\n", "class", "P", "R", "F", "P", "R", "F");
  for (int c = 0; c < kClasses; ++c) {
    const OnsetScore& a = split[0].classes[c];
    const OnsetScore& b = split[1].classes[c];
    std::printf("%-6s | %7.3f %7.3f %7.3f | %7.3f %7.3f %7.3f | %5d %5d\n", kClassNames[c], a.precision(), a.recall(),
                a.f(), b.precision(), b.recall(), b.f(), a.true_count, b.true_count);
  }
  const auto onset_line = [&](const char* name, OnsetScore Tally::*which) {
    const OnsetScore& a = split[0].*which;
    const OnsetScore& b = split[1].*which;
    std::printf("%-6s | %7.3f %7.3f %7.3f | %7.3f %7.3f %7.3f |\n", name, a.precision(), a.recall(), a.f(),
                b.precision(), b.recall(), b.f());
  };
  onset_line("onset", &Tally::ours);
  onset_line("aubio", &Tally::aubio);
  std::printf("%-6s | %15d/%-7d | %15d/%-7d |\n", "tempo", split[0].tempo_ok, split[0].grooves, split[1].tempo_ok,
              split[1].grooves);
  std::printf("%-6s | %15d/%-7d | %15d/%-7d |\n", "aubioT", split[0].aubio_tempo_ok, split[0].grooves,
              split[1].aubio_tempo_ok, split[1].grooves);

  for (int held = 0; held < 2; ++held) {
    std::printf("\n%s, F at -1 / -20 dBFS:", held ? "held-out" : "tuning");
    double worst = std::fabs(tally[held][0].ours.f() - tally[held][1].ours.f());
    std::printf(" onset %.3f/%.3f", tally[held][0].ours.f(), tally[held][1].ours.f());
    for (int c = 0; c < kClasses; ++c) {
      const double a = tally[held][0].classes[c].f(), b = tally[held][1].classes[c].f();
      worst = std::max(worst, std::fabs(a - b));
      std::printf(" %s %.3f/%.3f", kClassNames[c], a, b);
    }
    std::printf("; largest difference %.3f", worst);
  }
  std::printf("\n");
  print_confusion("tuning", split[0]);
  print_confusion("held-out", split[1]);
  std::printf("\nspeed: %.1f s of audio in %.3f CPU s = %.0fx real time\n", audio_seconds, analysis_cpu,
              analysis_cpu > 0 ? audio_seconds / analysis_cpu : 0.0);
  return 0;
}
