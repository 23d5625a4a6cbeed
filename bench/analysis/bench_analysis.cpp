// Drum analysis accuracy and speed. First table: recorded kits, each scored when left out of the
// fitting (per-class precision, recall and F at ±50 ms, onset F beside `aubioonset -O specflux` on
// the same files), their mean and worst kit against the goals. Second: the soundfont corpus with
// its tuning and held-out halves, a confusion table and tempo within 4 %. Then the speed.
//   bench-analysis [--dir DIR] [--files] [--dump DIR] [--no-kits]
//   bench-analysis [--dir DIR] --dump-hits DIR
// --dump writes, for each -1 dBFS file, its frame records (NAME.f32, 30 floats a frame), its true hits
// (NAME.truth.txt: bpm, then ms key), each frame's onset time (NAME.ms.u32), our events (NAME.events.txt: ms
// piece velocity) and the envelope tempo estimate (NAME.tempo.txt: bpm confidence, or "none") for the tuning script.
// --dump-hits writes the hit net's candidates of the recorded kits and tuning soundfonts (as
// fit_hit_model.py reads them, with NAME.patches.f32 beside) and prints how many true hits they
// cover, and nothing else.
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bpm_core/tempo.hpp"
#include "drum_fixtures.hpp"
#include "hit_folds.hpp"
#include "hit_tally.hpp"
#include "kit_corpus.hpp"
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

// How many true hits of each class have a candidate within 50 ms, of how many.
struct Coverage {
  std::array<int, kClasses> covered{}, total{};
  std::size_t candidates = 0;
};

void add_coverage(Coverage& c, const Groove& truth, const std::vector<std::uint32_t>& times) {
  c.candidates += times.size();
  for (const TruthHit& h : truth.hits) {
    const int k = class_of_key(h.key);
    if (k < 0) continue;
    ++c.total[k];
    const auto near = std::lower_bound(times.begin(), times.end(), h.time_ms - 50.0,
                                       [](std::uint32_t t, double from) { return t < from; });
    if (near != times.end() && *near <= h.time_ms + 50.0) ++c.covered[k];
  }
}

// The candidates of every recorded-kit file and tuning soundfont rendering (the held-out ones
// stay out of every fit), written into `hits` for fitting; how many true hits they cover, and for
// the net how many the trees' candidates cover.
std::array<Coverage, 2> dump_corpus_hits(const std::vector<KitFile>& corpus, const fs::path& dir, const fs::path& hits,
                                         onset_core::CandidatePicker picker) {
  std::array<Coverage, 2> coverage{};
  const auto add = [&](const Groove& truth, const DumpedTimes& times) {
    add_coverage(coverage[0], truth, times.candidates);
    add_coverage(coverage[1], truth, times.trees);
  };
  for (const KitFile& f : corpus) {
    const std::string kit = f.fit_only ? "-" : f.kit;
    add(f.truth, dump_hits(hits, f.wav.stem().string(), kit, read_wav_mono(f.wav), f.truth, picker));
  }
  for (const Soundfont& font : bench_soundfonts()) {
    if (font.held_out) continue;
    for (const Groove& g : bench_grooves()) {
      for (int level : {-1, -20}) {
        const Rendering r = render_groove(g, font, level, dir);
        add(g, dump_hits(hits, r.wav.stem().string(), "-", r.mono, g, picker));
      }
    }
  }
  return coverage;
}

void print_coverage(const char* title, const Coverage& c) {
  int covered = 0, total = 0;
  std::printf("%-16s %7zu candidates, true hits with one within 50 ms:", title, c.candidates);
  for (int k = 0; k < kClasses; ++k) {
    covered += c.covered[k];
    total += c.total[k];
    std::printf(" %s %.3f", kClassNames[k], c.total[k] ? double(c.covered[k]) / c.total[k] : 0.0);
  }
  std::printf(" all %.3f of %d\n", total ? double(covered) / total : 0.0, total);
}

// Writes the hit net's training material into `to` and prints how much of the truth its
// candidates cover beside the trees'.
bool dump_net_hits(const fs::path& dir, const fs::path& to) {
  const auto corpus = build_kit_corpus(bench_grooves(), dir);
  if (corpus.empty()) {
    std::printf("kit corpus: rendering failed (see above)\n");
    return false;
  }
  fs::create_directories(to);
  fs::remove(to / "index.txt");
  const auto coverage = dump_corpus_hits(corpus, dir, to, onset_core::CandidatePicker::ForNet);
  std::printf("hit net material in %s\n", to.c_str());
  print_coverage("net's pickers", coverage[0]);
  print_coverage("trees' pickers", coverage[1]);
  return true;
}

// Goals of the recorded-kit table: class F as the mean over left-out kits, and the least any
// class may reach on the worst kit; onset F at least the flux detector's.
constexpr double kClassGoals[kClasses] = {0.90, 0.85, 0.85, 0.75, 0.70, 0.75};
constexpr double kWorstKitGoal = 0.60;

void print_kit_header(const char* first) {
  std::printf("%-20s", first);
  for (const char* name : kClassNames) std::printf(" | %-2s %5s %5s %5s", name, "P", "R", "F");
  std::printf(" | onset %5s %5s %5s | aubio F\n", "P", "R", "F");
}

void print_kit_row(const std::string& name, const Tally& t) {
  std::printf("%-20s", name.c_str());
  for (const OnsetScore& c : t.classes) {
    if (c.true_count == 0) std::printf(" |    %5.3f %5s %5s", c.precision(), "-", "-");
    else std::printf(" |    %5.3f %5.3f %5.3f", c.precision(), c.recall(), c.f());
  }
  std::printf(" |       %5.3f %5.3f %5.3f |   %5.3f\n", t.ours.precision(), t.ours.recall(), t.ours.f(), t.aubio.f());
}

struct Timing {
  double audio_seconds = 0, cpu_seconds = 0;
};

// Scores every kit's files with the model fitted without that kit; returns false when the corpus
// could not be made or fitted.
bool kit_table(const fs::path& dir, bool files, Timing& timing) {
  const auto corpus = build_kit_corpus(bench_grooves(), dir);
  if (corpus.empty()) {
    std::printf("kit corpus: rendering failed (see above)\n");
    return false;
  }
  const fs::path hits = dir / "hits";
  fs::remove_all(hits);
  fs::create_directories(hits);
  dump_corpus_hits(corpus, dir, hits, onset_core::CandidatePicker::ForTrees);
  const auto folds = fit_kit_folds(hits, dir / "folds");
  if (folds.empty()) {
    std::printf("kit corpus: fitting failed (see above)\n");
    return false;
  }
  std::map<std::string, Tally> by_kit, by_variant;
  std::size_t scored = 0;
  for (const KitFile& f : corpus) {
    if (f.fit_only) continue;
    ++scored;
    const std::vector<float> mono = read_wav_mono(f.wav);
    const auto fold = folds.find(f.kit);
    if (fold == folds.end()) {
      std::printf("%s: no model fitted without it\n", f.kit.c_str());
      return false;
    }
    // The table scores the trees fitted without the kit, alone: the net built in heard every kit.
    onset_core::DrumHitOptions options{34, 0.62f, true};
    options.hit_model = &fold->second.model;
    options.use_trees = true;
    const auto analysis = onset_core::detect_drum_hits_mono(mono, 44100, options);
    // The speed is the analysis' own: the net and the trees built in.
    const double t0 = cpu_seconds();
    const auto timed = onset_core::detect_drum_hits_mono(mono, 44100, onset_core::DrumHitOptions{34, 0.62f, true});
    timing.cpu_seconds += cpu_seconds() - t0;
    timing.audio_seconds += static_cast<double>(mono.size()) / 44100.0;
    if (!timed) {
      std::printf("%s: %s\n", f.wav.c_str(), timed.error().message.c_str());
      return false;
    }
    if (!analysis) {
      std::printf("%s: %s\n", f.wav.c_str(), analysis.error().message.c_str());
      return false;
    }
    const Tally one = score_file(f.truth, *analysis, aubio_onsets(f.wav), 0.0);
    by_kit[f.kit].add(one);
    by_variant[f.variant].add(one);
    if (files) {
      std::printf("%-22s %-20s %-6s F %5.3f aubio %5.3f\n", f.groove.c_str(), f.kit.c_str(), f.variant.c_str(),
                  one.ours.f(), one.aubio.f());
    }
  }
  std::printf("recorded kits: %zu files (grooves x kits x dry/room at -1 and -20 dBFS and an MP3 round trip)\n",
              scored);
  std::printf("each kit scored as left out of the fitting, ±50 ms, analysed as drum stems\n\n");
  print_kit_header("left-out kit");
  std::array<double, kClasses> sum{}, worst{};
  std::array<int, kClasses> kits{};
  std::array<std::string, kClasses> worst_kit;
  worst.fill(1.0);
  double onset_sum = 0, aubio_sum = 0;
  for (const auto& [kit, t] : by_kit) {
    print_kit_row(kit, t);
    for (int c = 0; c < kClasses; ++c) {
      if (t.classes[c].true_count == 0) continue;
      sum[c] += t.classes[c].f();
      ++kits[c];
      if (t.classes[c].f() < worst[c]) {
        worst[c] = t.classes[c].f();
        worst_kit[c] = kit;
      }
    }
    onset_sum += t.ours.f();
    aubio_sum += t.aubio.f();
  }
  const double n = static_cast<double>(by_kit.size());
  std::printf("\n%-20s", "class F");
  for (const char* name : kClassNames) std::printf(" | %-2s %5s %5s %5s", name, "mean", "goal", "worst");
  std::printf(" | onset mean, aubio mean\n%-20s", "");
  bool met = onset_sum >= aubio_sum;
  for (int c = 0; c < kClasses; ++c) {
    const double mean = kits[c] ? sum[c] / kits[c] : 0.0;
    met = met && mean >= kClassGoals[c] && worst[c] >= kWorstKitGoal;
    std::printf(" |    %5.3f %5.2f %5.3f", mean, kClassGoals[c], worst[c]);
  }
  std::printf(" | %5.3f, %5.3f (goal: onset >= aubio)\n", onset_sum / n, aubio_sum / n);
  std::printf("%-20s", "worst kit");
  for (int c = 0; c < kClasses; ++c) std::printf(" | %-20.20s", worst_kit[c].c_str());
  std::printf(" | goal: no class below %.2f\n", kWorstKitGoal);
  std::printf("goals %s\n\nby rendering, all kits together\n", met ? "met" : "NOT met");
  print_kit_header("variant");
  for (const auto& [variant, t] : by_variant) print_kit_row(variant, t);
  Tally all;
  for (const auto& [kit, t] : by_kit) all.add(t);
  print_confusion("recorded kits", all);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path dir = fs::temp_directory_path() / "tolvane-bench-analysis-v2";
  bool files = false, kits = true;
  fs::path dump_dir, net_dump_dir;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--dir") == 0 && i + 1 < argc) dir = argv[++i];
    else if (std::strcmp(argv[i], "--files") == 0) files = true;
    else if (std::strcmp(argv[i], "--dump") == 0 && i + 1 < argc) dump_dir = argv[++i];
    else if (std::strcmp(argv[i], "--no-kits") == 0) kits = false;
    else if (std::strcmp(argv[i], "--dump-hits") == 0 && i + 1 < argc) net_dump_dir = argv[++i];
  }
  fs::create_directories(dir);
  if (!net_dump_dir.empty()) return dump_net_hits(dir, net_dump_dir) ? 0 : 1;
  Timing timing;
  if (kits && !kit_table(dir, files, timing)) return 1;

  constexpr int kLevels[2] = {-1, -20};
  Tally tally[2][2];  // [held out][level]
  const auto grooves = bench_grooves();
  const auto fonts = bench_soundfonts();

  std::printf("\n\nsoundfonts: %zu General MIDI grooves x %zu soundfonts x peaks -1 and -20 dBFS, analysed as drum stems\n",
              grooves.size(), fonts.size());
  for (const Soundfont& f : fonts) std::printf("  %-15s %s\n", f.name.c_str(), f.held_out ? "held-out" : "tuning");
  if (files) std::printf("\n%-13s %-15s %4s %6s %6s %6s %6s %6s\n", "groove", "soundfont", "dB", "bpm", "ours", "aubio", "F", "aubioF");
  for (const Soundfont& font : fonts) {
    for (const Groove& g : grooves) {
      for (int level = 0; level < 2; ++level) {
        const Rendering r = render_groove(g, font, kLevels[level], dir);
        const double t0 = cpu_seconds();
        const auto analysis = onset_core::detect_drum_hits_mono(r.mono, 44100, {34, 0.62f, true});
        timing.cpu_seconds += cpu_seconds() - t0;
        timing.audio_seconds += static_cast<double>(r.mono.size()) / 44100.0;
        if (!analysis) {
          std::printf("%s: %s\n", g.name.c_str(), analysis.error().message.c_str());
          return 1;
        }
        if (!dump_dir.empty() && level == 0) {
          fs::create_directories(dump_dir);
          dump(dump_dir, g.name + "." + font.name, g, r.mono, *analysis);
        }
        const Tally one = score_file(g, *analysis, aubio_onsets(r.wav), aubio_tempo(r.wav));
        tally[font.held_out][level].add(one);
        if (files) {
          std::printf("%-13s %-15s %4d %6.1f %6.1f %6.1f %6.3f %6.3f\n", g.name.c_str(), font.name.c_str(),
                      kLevels[level], g.bpm, analysis->tempo_detected ? analysis->tempo_bpm : 0.0, aubio_tempo(r.wav),
                      one.ours.f(), one.aubio.f());
        }
      }
    }
  }

  Tally split[2];
  for (int held = 0; held < 2; ++held) {
    split[held].add(tally[held][0]);
    split[held].add(tally[held][1]);
  }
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
  std::printf("\nspeed, the whole transcription on one core: %.1f s of audio in %.3f CPU s = %.0fx real time (goal >= 100x)\n",
              timing.audio_seconds, timing.cpu_seconds,
              timing.cpu_seconds > 0 ? timing.audio_seconds / timing.cpu_seconds : 0.0);
  return 0;
}
