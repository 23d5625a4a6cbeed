// Human drum performances charted as the app charts them. bench/analysis/groove_corpus.py renders
// the Groove MIDI Dataset's performances (CC BY 4.0, Gillick et al., Magenta) through the net
// corpus's kits as drum stems and full mixes, with their hits in the frame net's thirteen classes
// and their bar lines; each render is decoded and transcribed as the worker's transcribe job does
// (run_analysis with the drum stem or full mix input kind, no separation model) and scored:
//   hits       per group P/R/F within +-50 ms, the detected hits (before the grid) one-to-one
//              against the played ones, closest pairs first: kick; snare (snare, rimshot,
//              cross-stick); hats (closed, pedal, open); ride (with its bell); crash; toms (all
//              three). The five-class F is the mean of the kick, snare, toms, hats and cymbals
//              (ride and crash as one class) F.
//   ghosts     played snares under velocity 40 with a detected snare-group hit paired to them
//   closed     played closed and pedal hats paired with a detected hat, written closed or pedal;
//   open       played open hats so paired, written open
//   unplayed   detected hats, rides and crashes with no hat, ride or crash played within 50 ms,
//              as a share of those detected
//   sticks     played cross-sticks paired with a detected snare-group hit written side stick (the
//              counts add those paired with any snare-group hit)
//   tempo      the chart's tempo within 0.5 quarter notes a minute; grooves and fills (the
//              performance's name says which) apart
//   meter      the chart's meter is the performance's (6/8 is not 3/4)
//   downbeats  truth downbeats with one of the chart's bar lines (bar 1 on) within 50 ms
//   bar 1      the chart's bar 1 within 50 ms of the performance's
//   bars right as is: a place in a bar is counted in twelfths of a quarter note and snapped to
//              the nearest sixteenth or eighth triplet, the truth's from its bar 1 at its tempo,
//              the chart's from the chart's bar 1 at the chart's tempo (the quantized score's
//              times). A truth bar is right when the meter is right, one of the chart's bar lines
//              lies within 50 ms of its downbeat, and the chart's hits in that bar, each as
//              (class from piece and articulation, place), are exactly the truth's: every hit
//              found, named, on its place, nothing more and nothing twice. Accent and ghost marks
//              are not part of it. Bars of rests count; they are right when the chart has none.
//   silent     chart hits in no bar where the drums play (before bar 1, after the last bar, in a
//              bar of rests); goal 0 on full mixes
//   speed      seconds of audio over CPU seconds of the transcription (decoding left out; the
//              analysis runs on the calling thread); memory: the peak resident size while it
//              runs, the decoded song included, over the decoded song's size
// Figures per kit group, drum stems and full mixes apart, the mean over groups, and per kit with
// the worst acoustic kit per class. --analysis names the analyses to put side by side.
//   bench-groove CORPUS_DIR [--split validation] [--variant stem|mix] [--limit N]
//                [--analysis current[,frame-net]] [--frame-net TABLE] [--verbose]
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "groove_figures.hpp"
#include "groove_truth.hpp"
#include "onset_core/frame_net.hpp"
#include "tolvane_engine/audio/audio_source.hpp"
#include "tolvane_engine/worker/analysis_pipeline.hpp"

namespace {

namespace fs = std::filesystem;
using groove_bench::Group;
using groove_bench::Tally;
using score_core::DrumScoreEvent;

double cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec) + static_cast<double>(u.ru_utime.tv_usec) / 1e6 +
         static_cast<double>(u.ru_stime.tv_sec) + static_cast<double>(u.ru_stime.tv_usec) / 1e6;
}

// A field of /proc/self/status in bytes.
double status_bytes(const std::string& field) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(field + ":", 0) == 0) return std::atof(line.c_str() + field.size() + 1) * 1024.0;
  }
  return 0.0;
}

// Lowers the peak resident size to the present one, so that the next peak is one analysis's.
void reset_peak_memory() {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
}

struct Transcription {
  score_core::DrumScore score;
  std::vector<DrumScoreEvent> raw;  // the detected hits, before the grid
  double audio_s = 0, cpu_s = 0, memory = 0;
  std::string failure;
};

using Analysis = std::function<Transcription(const fs::path& wav, tolvane_engine::InputKind input_kind)>;

// The frame net of --frame-net TABLE, for the analysis "frame-net".
std::optional<onset_core::FrameNet> g_frame_net;

// The analysis as the worker's transcribe job runs it on an opened song; with a frame net, that
// net names the hits and gives the beats.
Transcription transcribe(const fs::path& wav, tolvane_engine::InputKind input_kind, const onset_core::FrameNet* net) {
  Transcription out;
  auto decoded = tolvane_engine::load_audio_source(wav);
  if (!decoded) {
    out.failure = decoded.error();
    return out;
  }
  out.audio_s = decoded->audio->duration_seconds();
  const double song_bytes = static_cast<double>(decoded->audio->samples.size() * sizeof(float));
  tolvane_engine::AnalysisServices services = tolvane_engine::default_analysis_services();
  services.detect = [inner = services.detect, &out, net](const pcm_core::AudioBuffer& a,
                                                        const onset_core::DrumHitOptions& o,
                                                        const base_core::CancelToken& c) {
    onset_core::DrumHitOptions chosen = o;
    chosen.frame_net = net;
    auto hits = inner(a, chosen, c);
    if (hits) out.raw = hits->events;
    return hits;
  };
  tolvane_engine::AnalysisInput input;
  input.audio = std::move(decoded->audio);
  decoded->waveform.clear();
  decoded->waveform_levels.clear();
  input.input_kind = input_kind;
  input.title = wav.stem().string();
  input.options.auto_separate = false;
  reset_peak_memory();
  const double before = status_bytes("VmRSS");
  const double cpu_before = cpu_seconds();
  auto outcome = tolvane_engine::run_analysis(std::move(input), services);
  out.cpu_s = cpu_seconds() - cpu_before;
  out.memory = (song_bytes + std::max(0.0, status_bytes("VmHWM") - before)) / song_bytes;
  if (auto* result = std::get_if<tolvane_engine::AnalysisResult>(&outcome)) {
    out.score = std::move(result->score);
  } else if (auto* failed = std::get_if<tolvane_engine::AnalysisFailed>(&outcome)) {
    out.failure = failed->message;
  } else {
    out.failure = "cancelled";
  }
  return out;
}

const std::map<std::string, Analysis>& analyses() {
  static const std::map<std::string, Analysis> known = {
      {"current", [](const fs::path& wav, tolvane_engine::InputKind kind) { return transcribe(wav, kind, nullptr); }},
      {"frame-net", [](const fs::path& wav, tolvane_engine::InputKind kind) { return transcribe(wav, kind, &*g_frame_net); }}};
  return known;
}

// ---- tables ----------------------------------------------------------------------------------

double share(int part, int whole) { return whole ? 100.0 * part / whole : NAN; }
double median(std::vector<double> v) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Row {
  const char* label;
  std::function<std::vector<double>(const Tally&)> values;
  const char* format;
  std::function<std::string(const Tally&)> counts;  // shown in a group's table, not in means
  const char* goal_stem;
  const char* goal_mix;
};

std::vector<double> prf(const groove_bench::Counts& c) { return {c.precision(), c.recall(), c.f()}; }
std::string of(int part, int whole) { return std::to_string(part) + "/" + std::to_string(whole); }
std::string played(const groove_bench::Counts& c) { return std::to_string(c.hit + c.missed) + " played"; }
const groove_bench::Counts& in(const Tally& t, Group g) { return t.groups[static_cast<std::size_t>(g)]; }

const std::vector<Row>& rows() {
  static const std::vector<Row> all = {
      {"kick P R F", [](const Tally& t) { return prf(in(t, Group::Kick)); }, "%.3f %.3f %.3f",
       [](const Tally& t) { return played(in(t, Group::Kick)); }, "F >= .97", "F >= .97"},
      {"snare P R F", [](const Tally& t) { return prf(in(t, Group::Snare)); }, "%.3f %.3f %.3f",
       [](const Tally& t) { return played(in(t, Group::Snare)); }, "F >= .93", "F >= .93"},
      {"hats P R F", [](const Tally& t) { return prf(in(t, Group::Hats)); }, "%.3f %.3f %.3f",
       [](const Tally& t) { return played(in(t, Group::Hats)); }, "F >= .93", "F >= .93"},
      {"ride P R F", [](const Tally& t) { return prf(in(t, Group::Ride)); }, "%.3f %.3f %.3f",
       [](const Tally& t) { return played(in(t, Group::Ride)); }, "F >= .90", "F >= .90"},
      {"crash P R F", [](const Tally& t) { return prf(in(t, Group::Crash)); }, "%.3f %.3f %.3f",
       [](const Tally& t) { return played(in(t, Group::Crash)); }, "F >= .88", "F >= .88"},
      {"toms P R F", [](const Tally& t) { return prf(in(t, Group::Toms)); }, "%.3f %.3f %.3f",
       [](const Tally& t) { return played(in(t, Group::Toms)); }, "F >= .85", "F >= .85"},
      {"five-class F", [](const Tally& t) { return std::vector<double>{t.five_class_f()}; }, "%.3f",
       [](const Tally&) { return std::string(); }, "(none)", ">= .87"},
      {"paired hits' offset", [](const Tally& t) { return std::vector<double>{median(t.offsets_ms)}; }, "%+.1f ms",
       [](const Tally&) { return std::string("median, detected - played"); }, "(none)", "(none)"},
      {"ghost snares found", [](const Tally& t) { return std::vector<double>{share(t.ghosts_found, t.ghosts)}; },
       "%.1f %%", [](const Tally& t) { return of(t.ghosts_found, t.ghosts); }, ">= 80 %", ">= 80 %"},
      {"closed/pedal written so", [](const Tally& t) { return std::vector<double>{share(t.closed_right, t.closed)}; },
       "%.1f %%", [](const Tally& t) { return of(t.closed_right, t.closed); }, ">= 95 %", ">= 95 %"},
      {"open hats written open", [](const Tally& t) { return std::vector<double>{share(t.open_right, t.open)}; },
       "%.1f %%", [](const Tally& t) { return of(t.open_right, t.open); }, ">= 90 %", ">= 90 %"},
      {"metals where none played",
       [](const Tally& t) { return std::vector<double>{share(t.metals_unplayed, t.metals_written)}; }, "%.1f %%",
       [](const Tally& t) { return of(t.metals_unplayed, t.metals_written); }, "<= 5 %", "<= 5 %"},
      {"cross-stick found", [](const Tally& t) { return std::vector<double>{share(t.sticks_found, t.sticks)}; },
       "%.1f %%", [](const Tally& t) { return of(t.sticks_found, t.sticks) + "; " + of(t.sticks_heard, t.sticks) + " heard"; },
       "(none)", "(none)"},
      {"tempo right, grooves", [](const Tally& t) { return std::vector<double>{share(t.grooves_tempo, t.grooves)}; },
       "%.1f %%", [](const Tally& t) { return of(t.grooves_tempo, t.grooves); }, ">= 98 %", ">= 98 %"},
      {"tempo right, fills", [](const Tally& t) { return std::vector<double>{share(t.fills_tempo, t.fills)}; },
       "%.1f %%", [](const Tally& t) { return of(t.fills_tempo, t.fills); }, ">= 80 %", ">= 80 %"},
      {"meter right", [](const Tally& t) { return std::vector<double>{share(t.meter_right, t.files)}; }, "%.1f %%",
       [](const Tally& t) { return of(t.meter_right, t.files); }, ">= 97 %", ">= 97 %"},
      {"downbeats on slot 1",
       [](const Tally& t) { return std::vector<double>{share(t.downbeats_right, t.downbeats)}; }, "%.1f %%",
       [](const Tally& t) { return of(t.downbeats_right, t.downbeats); }, ">= 97 %", ">= 97 %"},
      {"bar 1 right", [](const Tally& t) { return std::vector<double>{share(t.bar_one_right, t.files)}; }, "%.1f %%",
       [](const Tally& t) { return of(t.bar_one_right, t.files); }, "(none)", "(none)"},
      {"bars right as is", [](const Tally& t) { return std::vector<double>{share(t.bars_right, t.bars)}; }, "%.1f %%",
       [](const Tally& t) { return of(t.bars_right, t.bars); }, ">= 60 %", ">= 40 %"},
      {"hits where drums rest", [](const Tally& t) { return std::vector<double>{static_cast<double>(t.silent_hits)}; },
       "%.0f", [](const Tally& t) { return "in " + of(t.silent_files, t.files) + " files"; }, "(none)", "0"},
      {"real time (one core)", [](const Tally& t) { return std::vector<double>{t.cpu_s > 0 ? t.audio_s / t.cpu_s : NAN}; },
       "%.0f x", [](const Tally& t) { return std::to_string(static_cast<int>(t.audio_s)) + " s of audio"; },
       ">= 30 x", ">= 30 x"},
      {"peak memory / song",
       [](const Tally& t) {
         return std::vector<double>{t.memory.empty() ? NAN : *std::max_element(t.memory.begin(), t.memory.end()),
                                    median(t.memory)};
       },
       "%.2f x (median %.2f)", [](const Tally&) { return std::string(); }, "<= 1.5 x", "<= 1.5 x"},
  };
  return all;
}

std::string format_values(const char* format, const std::vector<double>& v) {
  char text[96];
  const double a = v.size() > 0 ? v[0] : NAN, b = v.size() > 1 ? v[1] : NAN, c = v.size() > 2 ? v[2] : NAN;
  std::snprintf(text, sizeof text, format, a, b, c);
  return text;
}

constexpr int kColumn = 34;

void print_table(const std::string& title, const std::vector<std::string>& names,
                 const std::vector<const Tally*>& tallies, bool mix, bool with_counts) {
  std::printf("\n%s\n  %-26s", title.c_str(), "figure");
  for (const auto& n : names) std::printf("%-*s", kColumn, n.c_str());
  std::printf("goal\n");
  for (const Row& row : rows()) {
    std::printf("  %-26s", row.label);
    for (const Tally* t : tallies) {
      std::string cell = format_values(row.format, row.values(*t));
      if (with_counts) {
        const std::string counts = row.counts(*t);
        if (!counts.empty()) cell += "  (" + counts + ")";
      }
      std::printf("%-*s", kColumn, cell.c_str());
    }
    std::printf("%s\n", mix ? row.goal_mix : row.goal_stem);
  }
}

// The mean of each figure over groups.
void print_means(const std::string& title, const std::vector<std::string>& names,
                 const std::vector<std::vector<const Tally*>>& per_analysis_groups, bool mix) {
  std::printf("\n%s\n  %-26s", title.c_str(), "figure");
  for (const auto& n : names) std::printf("%-*s", kColumn, n.c_str());
  std::printf("goal\n");
  for (const Row& row : rows()) {
    std::printf("  %-26s", row.label);
    for (const auto& groups : per_analysis_groups) {
      std::vector<double> sum;
      std::vector<int> n;
      for (const Tally* t : groups) {
        const auto v = row.values(*t);
        sum.resize(v.size(), 0.0);
        n.resize(v.size(), 0);
        for (std::size_t i = 0; i < v.size(); ++i) {
          if (std::isfinite(v[i])) {
            sum[i] += v[i];
            ++n[i];
          }
        }
      }
      for (std::size_t i = 0; i < sum.size(); ++i) sum[i] = n[i] ? sum[i] / n[i] : NAN;
      std::printf("%-*s", kColumn, format_values(row.format, sum).c_str());
    }
    std::printf("%s\n", mix ? row.goal_mix : row.goal_stem);
  }
}

bool is_acoustic(const std::string& kit) {
  return kit.find("Electronic") == std::string::npos && kit.find("808") == std::string::npos;
}

std::string f_cell(const groove_bench::Counts& c) {
  char text[16];
  if (c.hit + c.missed == 0) return "   -";
  std::snprintf(text, sizeof text, "%.3f", c.f());
  return text;
}

void print_kits(const std::string& name, const std::map<std::string, Tally>& kits) {
  static const char* kGroupNames[] = {"kick", "snare", "hats", "ride", "crash", "toms"};
  std::printf("\nper kit, stems and mixes together (%s): class F within 50 ms, bars right as is\n", name.c_str());
  std::printf("  %-26s %5s", "kit", "files");
  for (const char* g : kGroupNames) std::printf(" %6s", g);
  std::printf(" %6s %6s\n", "5-cl F", "bars");
  std::array<std::pair<double, std::string>, groove_bench::kGroups> worst;
  worst.fill({2.0, ""});
  std::pair<double, std::string> worst_five{2.0, ""};
  for (const auto& [kit, t] : kits) {
    std::printf("  %-26s %5d", kit.c_str(), t.files);
    for (int g = 0; g < groove_bench::kGroups; ++g) {
      const auto& c = t.groups[static_cast<std::size_t>(g)];
      std::printf(" %6s", f_cell(c).c_str());
      if (is_acoustic(kit) && c.hit + c.missed > 0 && c.f() < worst[static_cast<std::size_t>(g)].first)
        worst[static_cast<std::size_t>(g)] = {c.f(), kit};
    }
    std::printf(" %6.3f %5.1f%%%s\n", t.five_class_f(), share(t.bars_right, t.bars), is_acoustic(kit) ? "" : "  (electronic)");
    if (t.five_class_f() < worst_five.first) worst_five = {t.five_class_f(), kit};
  }
  std::printf("  worst acoustic kit per class (goal: none under .70):");
  for (int g = 0; g < groove_bench::kGroups; ++g) {
    const auto& [f, kit] = worst[static_cast<std::size_t>(g)];
    if (!kit.empty()) std::printf("  %s %.3f (%s)", kGroupNames[g], f, kit.c_str());
  }
  std::printf("\n  worst kit by five-class F: %s %.3f\n", worst_five.second.c_str(), worst_five.first);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench-groove CORPUS_DIR [--split validation] [--variant stem|mix] [--limit N] "
                         "[--analysis current[,frame-net]] [--frame-net TABLE] [--verbose]\n");
    return 2;
  }
  const fs::path dir = argv[1];
  std::string split = "validation", variant, chosen = "current";
  std::size_t limit = 0;
  bool verbose = false;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--split" && i + 1 < argc) split = argv[++i];
    else if (a == "--variant" && i + 1 < argc) variant = argv[++i];
    else if (a == "--limit" && i + 1 < argc) limit = static_cast<std::size_t>(std::atol(argv[++i]));
    else if (a == "--analysis" && i + 1 < argc) chosen = argv[++i];
    else if (a == "--verbose") verbose = true;
    else if (a == "--frame-net" && i + 1 < argc) {
      std::ifstream in(argv[++i], std::ios::binary);
      const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
      auto net = onset_core::load_frame_net(bytes);
      if (!net) {
        std::fprintf(stderr, "bench-groove: %s: %s\n", argv[i], net.error().message.c_str());
        return 2;
      }
      g_frame_net = std::move(net).value();
    }
    else {
      std::fprintf(stderr, "bench-groove: unknown argument %s\n", a.c_str());
      return 2;
    }
  }
  std::vector<std::string> names;
  std::vector<Analysis> runners;
  for (std::istringstream list(chosen); std::getline(list, chosen, ',');) {
    const auto known = analyses().find(chosen);
    if (known == analyses().end()) {
      std::fprintf(stderr, "bench-groove: no analysis \"%s\" (known: current, frame-net)\n", chosen.c_str());
      return 2;
    }
    if (chosen == "frame-net" && !g_frame_net) {
      std::fprintf(stderr, "bench-groove: the analysis frame-net needs --frame-net TABLE\n");
      return 2;
    }
    names.push_back(chosen);
    runners.push_back(known->second);
  }

  std::vector<groove_bench::Render> renders;
  for (auto& r : groove_bench::read_corpus(dir)) {
    if (r.split == split && (variant.empty() || r.variant == variant)) renders.push_back(std::move(r));
  }
  if (limit && renders.size() > limit) renders.resize(limit);
  if (renders.empty()) {
    std::fprintf(stderr, "bench-groove: no %s renders in %s/corpus.txt (bench/analysis/groove_corpus.py writes it)\n",
                 split.c_str(), dir.c_str());
    return 1;
  }

  // [analysis][variant][group] and [analysis][kit].
  std::vector<std::map<std::string, std::map<int, Tally>>> by_group(runners.size());
  std::vector<std::map<std::string, Tally>> by_kit(runners.size());
  std::map<std::string, std::set<std::string>> kits_of_group;
  int failures = 0;
  for (const auto& r : renders) {
    const auto truth = groove_bench::read_truth(r.truth_path);
    if (!truth) {
      std::fprintf(stderr, "%s: the truth cannot be read\n", r.truth_path.c_str());
      ++failures;
      continue;
    }
    const auto kind = r.variant == "stem" ? tolvane_engine::InputKind::DrumStem : tolvane_engine::InputKind::AudioMix;
    for (std::size_t a = 0; a < runners.size(); ++a) {
      const Transcription tr = runners[a](r.wav, kind);
      Tally t;
      if (tr.failure.empty()) {
        t = groove_bench::score_render(*truth, r.fill(), tr.score, tr.raw);
      } else {
        // A failed transcription charts nothing: every hit and bar is missed.
        std::fprintf(stderr, "%s (%s): %s\n", r.wav.c_str(), names[a].c_str(), tr.failure.c_str());
        t = groove_bench::score_render(*truth, r.fill(), score_core::DrumScore::default_score(), {});
      }
      t.audio_s = tr.audio_s;
      t.cpu_s = tr.cpu_s;
      if (tr.memory > 0) t.memory.push_back(tr.memory);
      by_group[a][r.variant][r.group].add(t);
      by_kit[a][r.kit].add(t);
      if (verbose) {
        std::printf("%-60s %-8s %s tempo %.2f/%.2f meter %d/%d bar1 %.0f/%.0f bars %d/%d 5F %.3f offset %+.1f ms\n",
                    r.wav.filename().c_str(), names[a].c_str(), r.variant.c_str(), tr.score.tempo_bpm, truth->bpm,
                    tr.score.time_signature.numerator, tr.score.time_signature.denominator,
                    static_cast<double>(tr.score.bar_one_ms), truth->lead_ms, t.bars_right, t.bars, t.five_class_f(), median(t.offsets_ms));
      }
    }
    kits_of_group[std::to_string(r.group)].insert(r.kit);
  }

  std::printf("bench-groove: %zu %s renders of %s\n", renders.size(), split.c_str(), dir.c_str());
  for (const char* v : {"stem", "mix"}) {
    const bool mix = std::string(v) == "mix";
    if (!by_group[0].count(v)) continue;
    std::vector<std::vector<const Tally*>> groups_per_analysis(runners.size());
    for (const auto& [group, t0] : by_group[0].at(v)) {
      std::vector<const Tally*> tallies;
      for (std::size_t a = 0; a < runners.size(); ++a) {
        tallies.push_back(&by_group[a].at(v).at(group));
        groups_per_analysis[a].push_back(&by_group[a].at(v).at(group));
      }
      const std::string title = std::string(mix ? "full mixes" : "drum stems") + ", kit group " +
                                std::to_string(group) + " (" + std::to_string(t0.files) + " renders, " +
                                std::to_string(kits_of_group[std::to_string(group)].size()) + " kits)";
      print_table(title, names, tallies, mix, true);
    }
    print_means(std::string(mix ? "full mixes" : "drum stems") + ", mean over " +
                    std::to_string(by_group[0].at(v).size()) + " kit groups",
                names, groups_per_analysis, mix);
  }
  for (std::size_t a = 0; a < runners.size(); ++a) print_kits(names[a], by_kit[a]);
  return failures ? 1 : 0;
}
