// The hit net against the trees on kits neither heard: net_corpus.py renders every allowed kit in
// four groups, each file's onset candidates are dumped as the analysis sees them, the net
// (train_hit_net.py) and the trees (fit_hit_model.py) are fitted four times, each without one group,
// and every file is scored by the models that never heard its kit. The trees are scored through the
// whole detection too; train_hit_net.py --report prints the tables with the goals beside them.
//   bench-hit-net-folds [--dir DIR] [--scale S] [--files N] [--minutes M] [--dump-only] [--table]
//                       [--reuse-nets]
// --reuse-nets keeps the nets and trees fitted by an earlier run in DIR (training takes the longest
// by far).
// --table writes the net of every kit as bench/analysis/hit_net.table (with .parity and
// .manifest.txt) when the left-out nets' hat and tom kinds beat the trees', stems and mixes.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "drum_fixtures.hpp"
#include "hit_folds.hpp"
#include "kit_corpus.hpp"
#include "onset_core/drum_hits.hpp"
#include "onset_core/hit_net.hpp"

namespace {

namespace fs = std::filesystem;

struct NetFile {
  fs::path wav;
  std::string kit, group;
  Groove truth;
};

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

std::vector<std::uint8_t> read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool write_events(const fs::path& path, const NetFile& f, const std::vector<float>& mono,
                  const onset_core::DrumHitOptions& options) {
  const auto analysis = onset_core::detect_drum_hits_mono(mono, 44100, options);
  if (!analysis) {
    std::printf("%s: %s\n", f.wav.c_str(), analysis.error().message.c_str());
    return false;
  }
  std::ofstream events(path);
  for (const auto& e : analysis->events) events << e.timestamp_ms << " " << int(e.piece) << " " << int(e.velocity) << "\n";
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path dir = fs::temp_directory_path() / "tolvane-bench-hit-net";
  std::string limits;
  bool table = false, dump_only = false, reuse_nets = false;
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
    else if (std::strcmp(argv[i], "--reuse-nets") == 0) reuse_nets = true;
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
      dump_hits(hits, f.wav.stem().string(), "g" + f.group, read_wav_mono(f.wav), f.truth,
                onset_core::CandidatePicker::ForNet);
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
  const bool trained = reuse_nets && fs::exists(dir / "net-all" / "all.table") && fs::exists(dir / "net-folds");
  if (!trained) std::fprintf(stderr, "+ %s\n", training.c_str());
  FILE* nets = trained ? nullptr : popen(training.c_str(), "r");
  const auto trees = fit_kit_folds(hits, dir / "tree-folds", reuse_nets);
  if (!trained && (nets == nullptr || pclose(nets) != 0)) {
    std::printf("hit net: training failed (see above)\n");
    return 1;
  }
  if (trees.empty()) {
    std::printf("trees: fitting failed (see above)\n");
    return 1;
  }
  // The trees and the nets through the whole detection: each file's events beside its candidates.
  std::map<std::string, onset_core::HitNet> nets_by_group;
  for (const auto& [group, _] : trees) {
    auto net = onset_core::load_hit_net(read_bytes(dir / "net-folds" / (group + ".table")));
    if (!net) {
      std::printf("hit net %s: %s\n", group.c_str(), net.error().message.c_str());
      return 1;
    }
    nets_by_group.emplace(group, std::move(*net));
  }
  // Files are independent, so they run side by side (four detections each: 20 minutes in a row).
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  const auto events = [&] {
    for (std::size_t i = next++; i < corpus.size() && !failed; i = next++) {
      const NetFile& f = corpus[i];
      const std::string group = "g" + f.group;
      const auto fold = trees.find(group);
      if (fold == trees.end()) continue;
      const std::vector<float> mono = read_wav_mono(f.wav);
      const std::string stem = f.wav.stem().string();
      onset_core::DrumHitOptions options{34, 0.62f, true};
      options.hit_model = &fold->second.model;
      options.use_trees = true;
      bool ok = write_events(hits / (stem + ".tree-events.txt"), f, mono, options);
      options.use_trees = false;
      options.hit_net = &nets_by_group.at(group);
      options.net_role = onset_core::NetRole::Pieces;
      ok = ok && write_events(hits / (stem + ".net-events.txt"), f, mono, options);
      options.net_role = onset_core::NetRole::WithTrees;
      ok = ok && write_events(hits / (stem + ".both-events.txt"), f, mono, options);
      options.net_role = onset_core::NetRole::Kinds;
      ok = ok && write_events(hits / (stem + ".kinds-events.txt"), f, mono, options);
      if (!ok) failed = true;
    }
  };
  std::vector<std::thread> workers;
  for (unsigned w = 0; w < std::max(1u, std::thread::hardware_concurrency() / 2); ++w) workers.emplace_back(events);
  for (std::thread& w : workers) w.join();
  if (failed) return 1;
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
