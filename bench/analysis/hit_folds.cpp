/*
 * Detection results go out to disk and fitted models come back. dump_hits runs the front half of
 * the analysis on one recording and leaves its candidates, truth and an index line in a directory;
 * fit_kit_folds gives that directory to the Python fitter and parses the text models it writes.
 * The two share nothing in memory, so the recordings to be fitted on must be dumped first. A
 * loaded model views its own vectors, which decides how it may be stored.
 */
#include "hit_folds.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "onset_core/band_onsets.hpp"
#include "onset_core/drum_hits.hpp"
#include "onset_core/frame_features.hpp"
#include "onset_core/net_patch.hpp"

namespace fs = std::filesystem;

// Row n of the features, time n and patch n belong to the same candidate, so the three must be
// written in one order. The data files are overwritten but the index is appended to: dumping a
// name twice into one directory lists it twice.
DumpedTimes dump_hits(const fs::path& dir, const std::string& name, const std::string& kit, std::span<const float> mono,
               const Groove& truth, onset_core::CandidatePicker picker) {
  using onset_core::kDetectionLead;
  const std::vector<float> signal = onset_core::detection_signal(mono);
  const auto records = onset_core::compute_frame_records(signal, 44100);
  const auto candidates = onset_core::find_onset_candidates(*records, 44100, {34, 0.62f, true}, 0.62f, picker);
  std::vector<float> features;
  std::vector<std::uint32_t> times;
  for (const auto& c : candidates) {
    features.insert(features.end(), c.features.begin(), c.features.end());
    times.push_back(static_cast<std::uint32_t>(onset_core::onset_time_ms(signal, c.frame, 44100, kDetectionLead)));
  }
  std::ofstream(dir / (name + ".hits.f32"), std::ios::binary)
      .write(reinterpret_cast<const char*>(features.data()), static_cast<std::streamsize>(features.size() * 4));
  std::ofstream(dir / (name + ".hits.ms.u32"), std::ios::binary)
      .write(reinterpret_cast<const char*>(times.data()), static_cast<std::streamsize>(times.size() * 4));
  if (picker == onset_core::CandidatePicker::ForNet) {
    const onset_core::NetBands bands = onset_core::compute_net_bands(signal, 44100);
    std::ofstream patches(dir / (name + ".patches.f32"), std::ios::binary);
    onset_core::NetPatch patch;
    for (const auto& c : candidates) {
      onset_core::fill_net_patch(bands, c.frame, patch);
      patches.write(reinterpret_cast<const char*>(patch.data()), static_cast<std::streamsize>(patch.size() * 4));
    }
  }
  std::ofstream out(dir / (name + ".truth.txt"));
  out << truth.bpm << "\n";
  // int() makes key and velocity print as numbers; an 8-bit 36 would go out as the character '$'.
  for (const auto& h : truth.hits) out << h.time_ms << " " << int(h.key) << " " << int(h.velocity) << "\n";
  std::ofstream(dir / "index.txt", std::ios::app) << name << " " << kit << "\n";
  DumpedTimes dumped{times, {}};
  // The second pick runs over the same records with the default picker, so both lists of times
  // come from one analysis. Otherwise trees stays empty.
  if (picker == onset_core::CandidatePicker::ForNet) {
    for (const auto& c : onset_core::find_onset_candidates(*records, 44100, {34, 0.62f, true}, 0.62f)) {
      const std::uint64_t ms = onset_core::onset_time_ms(signal, c.frame, 44100, kDetectionLead);
      dumped.trees.push_back(static_cast<std::uint32_t>(ms));
    }
  }
  return dumped;
}

namespace {

// Expects "depth D", then for each class a "class" line of index, base, decision and two counts,
// followed by that many splits and leaves. The index is read but not used: classes are filled in
// file order.
bool load_model(const fs::path& path, LoadedHitModel& m) {
  std::ifstream in(path);
  std::string word;
  if (!(in >> word >> m.depth) || word != "depth") return false;
  for (std::size_t c = 0; c < onset_core::kHitClassCount; ++c) {
    std::size_t index, split_count, leaf_count;
    float decision;
    if (!(in >> word >> index >> m.base[c] >> decision >> split_count >> leaf_count) || word != "class") return false;
    for (std::size_t i = 0; i < split_count; ++i) {
      std::string pair;
      in >> pair;
      const auto colon = pair.find(':');
      if (colon == std::string::npos) return false;
      // "12:0.5" has its colon at 2, giving 12 from the part before it and 0.5 from the part
      // after.
      m.splits[c].push_back({static_cast<std::uint16_t>(std::stoul(pair.substr(0, colon))),
                             std::strtof(pair.c_str() + colon + 1, nullptr)});
    }
    m.leaves[c].resize(leaf_count);
    for (float& v : m.leaves[c]) in >> v;
    // A failed read leaves the stream failed, so one test after the loop catches a file that ends
    // anywhere in the leaves.
    if (!in) return false;
    // The views are taken once both vectors have their final size, since growing them later could
    // move their storage. A copy of m would still view the original's vectors.
    m.model.classes[c] = {m.splits[c], m.leaves[c], m.base[c], decision};
  }
  m.model.depth = m.depth;
  return true;
}

}  // namespace

std::map<std::string, LoadedHitModel> fit_kit_folds(const fs::path& hits_dir, const fs::path& folds_dir, bool reuse) {
  std::map<std::string, LoadedHitModel> folds;
  const std::string command = "/usr/bin/python3 '" TOLVANE_BENCH_ANALYSIS_DIR "/fit_hit_model.py' '" +
                              hits_dir.string() + "' --folds '" + folds_dir.string() + "' >&2";
  // is_directory comes first because directory_iterator throws on a missing directory. A single
  // .model file is enough to skip fitting.
  const bool fitted = reuse && fs::is_directory(folds_dir) &&
                      std::any_of(fs::directory_iterator(folds_dir), fs::directory_iterator(),
                                  [](const fs::directory_entry& e) { return e.path().extension() == ".model"; });
  if (!fitted && std::system(command.c_str()) != 0) return folds;
  for (const auto& entry : fs::directory_iterator(folds_dir)) {
    if (entry.path().extension() != ".model") continue;
    // The model is loaded straight into its map node, which stays put as others are added, so its
    // views hold. The key is the file name without extension: g2.model becomes g2.
    LoadedHitModel& m = folds[entry.path().stem().string()];
    // One unreadable model empties the whole result, so a caller never scores with part of the
    // kits.
    if (!load_model(entry.path(), m)) return {};
  }
  return folds;
}
