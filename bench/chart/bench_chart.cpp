// Steady and humanized General MIDI grooves at 60 to 200 BPM in 4/4, 3/4 and 6/8, rendered by
// FluidSynth through the soundfonts of the analysis corpus and transcribed as a song opened in the
// window is (no separation model: the whole file is analysed), then laid out as the score view
// lays it out. Per case: the tempo error, the share of bars whose downbeat kick is laid out on the
// bar's first slot, the velocity spread of hits played at one velocity, accents found where none
// were played, and whether the first hit (kick and hat) was named right. The score is laid out in
// the meter the transcription found; a wrong meter is marked and leaves its downbeats wrong.
//   bench-chart [--dir DIR] [--verbose]
// --verbose prints, for a case whose velocities spread more than 16, each piece's residuals.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "codec_core/decode.hpp"
#include "bench_common/drum_track.hpp"
#include "midi_core/smf.hpp"
#include "tolvane_engine/layout/score_layout.hpp"
#include "tolvane_engine/worker/analysis_pipeline.hpp"

namespace {

namespace fs = std::filesystem;
using score_core::DrumArticulation;
using score_core::DrumKitPiece;

constexpr std::uint8_t KD = 36, SD = 38, HH = 42;
constexpr int kBars = 8;
constexpr int kKick = 110, kSnare = 105, kHat = 80;

struct Hit {
  double ms;
  std::uint8_t key;
  int velocity;
};

struct Meter {
  const char* name;
  int numerator;
  int denominator;
};
constexpr Meter kMeters[] = {{"4/4", 4, 4}, {"3/4", 3, 4}, {"6/8", 6, 8}};
constexpr double kTempos[] = {60, 87, 100, 106, 132, 174, 200};

struct Soundfont {
  const char* name;
  const char* path;
};
constexpr Soundfont kFonts[] = {
    {"FluidR3_GM", "/usr/share/sounds/sf2/FluidR3_GM.sf2"},
    {"TimGM6mb", "/usr/share/sounds/sf2/TimGM6mb.sf2"},
    {"MuseScore_Lite", "/usr/share/sounds/sf3/MuseScore_General_Lite.sf3"},
    {"Csound_GMbank", "/usr/share/sounds/sf2/sf_GMbank.sf2"},
};

// Hats on every eighth; in 4/4 the kick on 1 and 3 and the snare on 2 and 4, in 3/4 the kick on 1
// and the snare on 2 and 3, in 6/8 the kick on 1 and the snare on 4. Humanized: each hit up to
// 10 ms early or late and 10 softer or louder.
std::vector<Hit> groove(const Meter& meter, double bpm, bool humanized, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> jitter(-10.0, 10.0);
  std::uniform_int_distribution<int> swell(-10, 10);
  const double eighth = 30000.0 / bpm;
  const int eighths = meter.numerator * 8 / meter.denominator;
  std::vector<Hit> hits;
  const auto add = [&](int bar, int e, std::uint8_t key, int velocity) {
    double t = (bar * eighths + e) * eighth;
    if (humanized) {
      t = std::max(0.0, t + jitter(rng));
      velocity = std::clamp(velocity + swell(rng), 1, 127);
    }
    hits.push_back({t, key, velocity});
  };
  for (int bar = 0; bar < kBars; ++bar) {
    for (int e = 0; e < eighths; ++e) add(bar, e, HH, kHat);
    if (meter.numerator == 4) {
      for (int e : {0, 4}) add(bar, e, KD, kKick);
      for (int e : {2, 6}) add(bar, e, SD, kSnare);
    } else if (meter.denominator == 4) {
      add(bar, 0, KD, kKick);
      for (int e : {2, 4}) add(bar, e, SD, kSnare);
    } else {
      add(bar, 0, KD, kKick);
      add(bar, 3, SD, kSnare);
    }
  }
  std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.ms < b.ms; });
  return hits;
}

std::vector<std::uint8_t> groove_midi(const std::vector<Hit>& hits, double bpm, double length_ms) {
  using namespace midi_core;
  using Timed = TimedDrumEvent;
  const double ticks_per_ms = 480.0 * bpm / 60000.0;
  const auto tick_of = [&](double ms) { return static_cast<std::uint32_t>(std::lround(ms * ticks_per_ms)); };
  std::vector<Timed> timed;
  for (const Hit& h : hits) {
    SmfEvent on;
    on.kind = SmfEventKind::NoteOn;
    on.channel = 9;
    on.key = h.key;
    on.velocity = static_cast<std::uint8_t>(h.velocity);
    SmfEvent off = on;
    off.kind = SmfEventKind::NoteOff;
    off.velocity = 0;
    timed.push_back({tick_of(h.ms), on});
    timed.push_back({tick_of(h.ms) + 200, off});
  }
  std::stable_sort(timed.begin(), timed.end(), [](const Timed& a, const Timed& b) { return a.tick < b.tick; });
  return drum_track_smf(timed, bpm, tick_of(length_ms));
}

bool run(const std::string& line) { return std::system(line.c_str()) == 0; }

// Renders dry at 44100 Hz and brings the peak to -1 dBFS; a file already made is reused.
std::optional<fs::path> render(const std::vector<Hit>& hits, double bpm, double length_ms, const Soundfont& font,
                               const fs::path& dir, const std::string& name) {
  const fs::path wav = dir / (name + "." + font.name + ".wav");
  if (fs::exists(wav)) return wav;
  const fs::path mid = dir / (name + ".mid");
  const auto bytes = groove_midi(hits, bpm, length_ms);
  std::ofstream(mid, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                             static_cast<std::streamsize>(bytes.size()));
  const fs::path dry = dir / (name + "." + font.name + ".dry.wav");
  if (!run("fluidsynth -ni -q -R 0 -C 0 -g 0.8 -r 44100 -F '" + dry.string() + "' '" + font.path + "' '" +
           mid.string() + "' >/dev/null 2>&1") ||
      !run("sox --norm=-1 '" + dry.string() + "' '" + wav.string() + ".part.wav' && mv '" + wav.string() +
           ".part.wav' '" + wav.string() + "'")) {
    return std::nullopt;
  }
  fs::remove(dry);
  return wav;
}

DrumKitPiece piece_of(std::uint8_t key) {
  return key == KD ? DrumKitPiece::Kick : key == SD ? DrumKitPiece::Snare : DrumKitPiece::ClosedHat;
}

struct Figures {
  double tempo_error = 0;
  std::string meter;
  bool meter_right = false;
  std::string residuals;  // per piece, for --verbose
  int bars = 0;
  int downbeats = 0;
  int spread = 0;
  int false_accents = 0;
  bool first_right = false;
  std::string first;
};

Figures measure(const score_core::DrumScore& transcribed, const std::vector<Hit>& truth, const Meter& meter,
                double bpm, bool humanized) {
  Figures f;
  f.tempo_error = std::fabs(static_cast<double>(transcribed.tempo_bpm) - bpm);
  const auto found = transcribed.time_signature;
  f.meter = std::to_string(found.numerator) + "/" + std::to_string(found.denominator);
  f.meter_right = found.numerator == meter.numerator && found.denominator == meter.denominator;
  const score_core::DrumScore& score = transcribed;
  const auto layout = tolvane_engine::layout_score(score, {});
  std::map<std::string, const score_core::DrumScoreEvent*> by_id;
  for (const auto& e : score.events) by_id[e.id] = &e;
  for (int bar = 0; bar < kBars && bar < static_cast<int>(layout.measures.size()); ++bar) {
    const auto& m = layout.measures[static_cast<std::size_t>(bar)];
    ++f.bars;
    // The downbeat's kick on the first slot, whatever drum it is named (naming is the classifier's
    // part); hats play every eighth, so a hat there tells nothing.
    const bool on_one = std::any_of(m.notes.begin(), m.notes.end(), [&](const tolvane_engine::LayoutNote& n) {
      const bool drum = n.piece == DrumKitPiece::Kick || n.piece == DrumKitPiece::LowTom ||
                        n.piece == DrumKitPiece::MidTom || n.piece == DrumKitPiece::HighTom;
      return drum && std::fabs(n.x - m.content_left) < 0.01f;
    });
    f.downbeats += on_one;
  }
  // Each played hit takes the nearest unclaimed transcribed hit of its piece within 35 ms.
  std::map<DrumKitPiece, std::vector<int>> residuals;
  std::set<const score_core::DrumScoreEvent*> claimed;
  for (const Hit& h : truth) {
    const DrumKitPiece piece = piece_of(h.key);
    const score_core::DrumScoreEvent* best = nullptr;
    for (const auto& e : transcribed.events) {
      if (e.piece != piece || claimed.count(&e)) continue;
      const double d = std::fabs(static_cast<double>(e.timestamp_ms) - h.ms);
      if (d <= 35.0 && (!best || d < std::fabs(static_cast<double>(best->timestamp_ms) - h.ms))) best = &e;
    }
    if (!best) continue;
    claimed.insert(best);
    residuals[piece].push_back(static_cast<int>(best->velocity) - (humanized ? h.velocity : 0));
  }
  for (const auto& [piece, r] : residuals) {
    const auto [lo, hi] = std::minmax_element(r.begin(), r.end());
    f.spread = std::max(f.spread, *hi - *lo);
    f.residuals += std::string(score_core::to_string(piece)) + ":";
    for (int v : r) {
      f.residuals += ' ';
      f.residuals += std::to_string(v);
    }
    f.residuals += "\n";
  }
  for (const auto& e : transcribed.events) f.false_accents += e.articulation == DrumArticulation::Accent;
  std::set<DrumKitPiece> first;
  for (const auto& e : transcribed.events) {
    if (e.timestamp_ms <= 30) first.insert(e.piece);
  }
  for (DrumKitPiece p : first) {
    if (!f.first.empty()) f.first += '+';
    f.first += score_core::to_string(p);
  }
  f.first_right = first == std::set<DrumKitPiece>{DrumKitPiece::Kick, DrumKitPiece::ClosedHat};
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path dir = fs::temp_directory_path() / "tolvane-bench-chart";
  bool verbose = false;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--dir" && i + 1 < argc) dir = argv[++i];
    else if (std::string(argv[i]) == "--verbose") verbose = true;
  }
  fs::create_directories(dir);
  std::printf("%-15s %-5s %5s %-6s %9s %-5s %9s %6s %7s  %s\n", "soundfont", "meter", "bpm", "groove", "tempo err",
              "found", "downbeats", "spread", "accents", "first hit");
  struct Totals {
    int cases = 0, tempo_ok = 0, meter_ok = 0, downbeats = 0, bars = 0, spread_ok = 0, accents = 0, first_ok = 0;
    double worst_tempo = 0;
    int worst_spread = 0;
    double worst_downbeats = 1;
  } totals[2];
  bool failed = false;
  for (const Soundfont& font : kFonts) {
    if (!fs::exists(font.path)) {
      std::printf("%s is not installed (scripts/deps/bench-packages.txt)\n", font.path);
      continue;
    }
    for (const Meter& meter : kMeters) {
      for (double bpm : kTempos) {
        for (bool humanized : {false, true}) {
          const std::uint32_t seed = static_cast<std::uint32_t>(bpm * 10 + meter.numerator);
          const auto truth = groove(meter, bpm, humanized, seed);
          const double bar_ms = 240000.0 / bpm * meter.numerator / meter.denominator;
          const std::string name = std::string("chart-") + std::to_string(meter.numerator) + "-" +
                                   std::to_string(meter.denominator) + "-" + std::to_string(static_cast<int>(bpm)) +
                                   (humanized ? "-human" : "-steady");
          const auto wav = render(truth, bpm, kBars * bar_ms + 1500.0, font, dir, name);
          if (!wav) {
            std::printf("%s: rendering failed (fluidsynth and sox are needed)\n", name.c_str());
            failed = true;
            continue;
          }
          auto audio = codec_core::decode_audio_file(*wav);
          if (!audio) {
            std::printf("%s: %s\n", wav->c_str(), audio.error().to_string().c_str());
            failed = true;
            continue;
          }
          tolvane_engine::AnalysisInput input;
          input.audio = tolvane_engine::share_audio(std::move(*audio));
          input.title = name;
          auto outcome = tolvane_engine::run_analysis(std::move(input));
          const auto* result = std::get_if<tolvane_engine::AnalysisResult>(&outcome);
          if (!result) {
            std::printf("%s: the analysis failed\n", name.c_str());
            failed = true;
            continue;
          }
          const Figures f = measure(result->score, truth, meter, bpm, humanized);
          std::printf("%-15s %-5s %5.0f %-6s %9.3f %-5s %4d/%-4d %6d %7d  %s%s\n", font.name, meter.name, bpm,
                      humanized ? "human" : "steady", f.tempo_error, (f.meter + (f.meter_right ? "" : "!")).c_str(),
                      f.downbeats, f.bars, f.spread, f.false_accents, f.first.empty() ? "none" : f.first.c_str(),
                      f.first_right ? "" : "  (wrong)");
          if (verbose && f.spread > 16) std::printf("%s", f.residuals.c_str());
          Totals& t = totals[humanized];
          ++t.cases;
          t.tempo_ok += f.tempo_error <= 0.05;
          t.meter_ok += f.meter_right;
          t.downbeats += f.downbeats;
          t.bars += f.bars;
          t.spread_ok += f.spread <= 16;
          t.accents += f.false_accents;
          t.first_ok += f.first_right;
          t.worst_tempo = std::max(t.worst_tempo, f.tempo_error);
          t.worst_spread = std::max(t.worst_spread, f.spread);
          if (f.bars > 0) t.worst_downbeats = std::min(t.worst_downbeats, static_cast<double>(f.downbeats) / f.bars);
        }
      }
    }
  }
  for (int h = 0; h < 2; ++h) {
    const Totals& t = totals[h];
    if (t.cases == 0) continue;
    std::printf("\n%s grooves, %d cases:\n", h ? "humanized (+-10 ms, +-10 velocity)" : "steady", t.cases);
    if (!h) std::printf("  tempo within 0.05 BPM   %3d of %d   worst %.3f BPM        goal: all\n", t.tempo_ok, t.cases, t.worst_tempo);
    else std::printf("  tempo within 0.05 BPM   %3d of %d   worst %.3f BPM        (no goal)\n", t.tempo_ok, t.cases, t.worst_tempo);
    std::printf("  meter found             %3d of %d\n", t.meter_ok, t.cases);
    std::printf("  downbeats on slot 1     %5.1f %%      worst case %5.1f %%    goal: %s\n",
                100.0 * t.downbeats / std::max(t.bars, 1), 100.0 * t.worst_downbeats, h ? ">= 98 %" : "100 %");
    std::printf("  velocity spread <= 16   %3d of %d   worst %d               goal: all\n", t.spread_ok, t.cases,
                t.worst_spread);
    std::printf("  accents not played      %3d                                goal: %s\n", t.accents,
                h ? "(no goal)" : "0");
    std::printf("  first hit named right   %3d of %d                          goal: all\n", t.first_ok, t.cases);
  }
  return failed ? 1 : 0;
}
