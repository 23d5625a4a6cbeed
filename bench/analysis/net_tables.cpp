// The hit net against the trees on kits neither heard: net_corpus.py renders every allowed kit in
// four groups, each file's onset candidates are dumped as the analysis sees them, the net
// (train_hit_net.py) and the trees (fit_hit_model.py) are fitted four times, each without one group,
// and every file is scored by the models that never heard its kit. The trees are scored through the
// whole detection too; train_hit_net.py --report prints the tables with the goals beside them.
//   bench-hit-net [--dir DIR] [--scale S] [--files N] [--minutes M] [--dump-only] [--table]
// --table writes the net of every kit as bench/analysis/hit_net.table (with .parity and
// .manifest.txt) when the left-out nets beat the trees on every class mean, stems and mixes.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "drum_fixtures.hpp"
#include "hit_folds.hpp"
#include "kit_corpus.hpp"
#include "onset_core/drum_hits.hpp"
#include "onset_core/frame_features.hpp"
#include "onset_core/net_patch.hpp"

namespace {

namespace fs = std::filesystem;

struct NetFile {
  fs::path wav;
  std::string kit, group;
  Groove truth;
};

Groove read_truth(const fs::path& path, const std::string& name) {
  std::ifstream in(path);
  Groove g{name, 120, {}, 0};
  in >> g.bpm;
  double ms;
  int key, velocity;
  while (in >> ms >> key >> velocity) {
    g.hits.push_back({ms, static_cast<std::uint8_t>(key), static_cast<std::uint8_t>(velocity)});
  }
  return g;
}

bool run(const std::string& command) {
  std::fprintf(stderr, "+ %s\n", command.c_str());
  return std::system(command.c_str()) == 0;
}

std::vector<NetFile> build_net_corpus(const fs::path& dir, const std::string& limits) {
  const fs::path grooves = dir / "grooves";
  fs::create_directories(grooves);
  for (const Groove& g : bench_grooves()) {
    const fs::path mid = grooves / (g.name + ".mid");
    if (fs::exists(mid)) continue;
    const auto bytes = groove_midi(g);
    std::ofstream(mid, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  const fs::path out = dir / "net";
  if (!run("/usr/bin/python3 '" TOLVANE_BENCH_ANALYSIS_DIR "/net_corpus.py' '" + grooves.string() + "' '" +
           out.string() + "' --jobs 6" + limits + " >&2")) {
    return {};
  }
  std::vector<NetFile> files;
  std::ifstream list(out / "corpus.txt");
  for (std::string line; std::getline(list, line);) {
    std::istringstream fields(line);
    std::string wav, truth, groove, variant, role;
    NetFile f;
    if (!(fields >> wav >> truth >> f.kit >> groove >> variant >> role >> f.group)) continue;
    f.wav = wav;
    f.truth = read_truth(truth, groove);
    files.push_back(std::move(f));
  }
  return files;
}

// NAME.patches.f32 beside the candidates dump_hits wrote, for the same candidates (the same
// levelled signal and picker), when dump_hits wrote none.
void dump_patches(const fs::path& dir, const std::string& name, std::span<const float> mono) {
  if (fs::exists(dir / (name + ".patches.f32"))) return;
  float peak = 0.0f;
  for (float v : mono) peak = std::fmax(peak, std::fabs(v));
  std::vector<float> leveled(mono.begin(), mono.end());
  for (float& v : leveled) v *= peak > 0.0f ? std::fmin(0.891f / peak, 100.0f) : 1.0f;
  const auto records = onset_core::compute_frame_records(leveled, 44100);
  const auto candidates = onset_core::find_onset_candidates(*records, 44100, {34, 0.62f, true}, 0.62f);
  const onset_core::NetBands bands = onset_core::compute_net_bands(leveled, 44100);
  std::ofstream out(dir / (name + ".patches.f32"), std::ios::binary);
  onset_core::NetPatch patch;
  for (const auto& c : candidates) {
    onset_core::fill_net_patch(bands, c.frame, patch);
    out.write(reinterpret_cast<const char*>(patch.data()), static_cast<std::streamsize>(patch.size() * 4));
  }
}

}  // namespace

int main(int argc, char** argv) {
  fs::path dir = fs::temp_directory_path() / "tolvane-bench-hit-net";
  std::string limits;
  bool table = false, dump_only = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--dir") == 0 && i + 1 < argc) dir = argv[++i];
    else if ((std::strcmp(argv[i], "--scale") == 0 || std::strcmp(argv[i], "--files") == 0 ||
              std::strcmp(argv[i], "--minutes") == 0) &&
             i + 1 < argc) {
      limits += std::string(" ") + argv[i] + " " + argv[i + 1];
      ++i;
    }
    else if (std::strcmp(argv[i], "--table") == 0) table = true;
    else if (std::strcmp(argv[i], "--dump-only") == 0) dump_only = true;
  }
  fs::create_directories(dir);
  const auto corpus = build_net_corpus(dir, limits);
  if (corpus.empty()) {
    std::printf("net corpus: rendering failed (see above)\n");
    return 1;
  }
  // Candidates as the analysis sees them; the index names each file's group, the unit left out.
  const fs::path hits = dir / "hits";
  if (!fs::exists(hits / "complete")) {
    fs::remove_all(hits);
    fs::create_directories(hits);
    for (const NetFile& f : corpus) {
      const std::vector<float> mono = read_wav_mono(f.wav);
      dump_hits(hits, f.wav.stem().string(), "g" + f.group, mono, f.truth);
      dump_patches(hits, f.wav.stem().string(), mono);
    }
    std::ofstream(hits / "complete") << corpus.size() << "\n";
  }
  if (dump_only) return 0;
  const std::string corpus_list = (dir / "net" / "corpus.txt").string();
  const std::string script = "/usr/bin/python3 '" TOLVANE_BENCH_ANALYSIS_DIR "/train_hit_net.py' '" + hits.string() +
                             "' --corpus '" + corpus_list + "'";
  // The nets (four folds and the one of every kit) train while the trees fit.
  const std::string training = script + " --folds '" + (dir / "net-folds").string() + "' --all '" +
                               (dir / "net-all").string() + "' >&2";
  std::fprintf(stderr, "+ %s\n", training.c_str());
  FILE* nets = popen(training.c_str(), "r");
  const auto trees = fit_kit_folds(hits, dir / "tree-folds");
  if (nets == nullptr || pclose(nets) != 0) {
    std::printf("hit net: training failed (see above)\n");
    return 1;
  }
  if (trees.empty()) {
    std::printf("trees: fitting failed (see above)\n");
    return 1;
  }
  // The trees through the whole detection: each file's events beside its candidates.
  for (const NetFile& f : corpus) {
    const auto fold = trees.find("g" + f.group);
    if (fold == trees.end()) continue;
    onset_core::DrumHitOptions options{34, 0.62f, true};
    options.hit_model = &fold->second.model;
    const auto analysis = onset_core::detect_drum_hits_mono(read_wav_mono(f.wav), 44100, options);
    if (!analysis) {
      std::printf("%s: %s\n", f.wav.c_str(), analysis.error().message.c_str());
      return 1;
    }
    std::ofstream events(hits / (f.wav.stem().string() + ".tree-events.txt"));
    for (const auto& e : analysis->events) {
      events << e.timestamp_ms << " " << int(e.piece) << " " << int(e.velocity) << "\n";
    }
  }
  std::fflush(stdout);
  if (!run(script + " --report '" + (dir / "net-folds").string() + "' '" + (dir / "tree-folds").string() + "'")) {
    return 1;
  }
  if (table && !run(script + " --ship '" + (dir / "net-all").string() + "' '" + (dir / "net-folds").string() +
                    "' '" TOLVANE_BENCH_ANALYSIS_DIR "/hit_net.table' >&2")) {
    return 1;
  }
  return 0;
}
