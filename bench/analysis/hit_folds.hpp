#pragma once
// Leave-one-kit-out fitting of the hit model: the onset candidates of every file are written out,
// fit_hit_model.py fits one model per kit without that kit, and the benchmark reads them back.
#include <array>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "drum_fixtures.hpp"
#include "onset_core/drum_hits.hpp"
#include "onset_core/hit_model.hpp"

struct LoadedHitModel {
  std::uint32_t depth = 0;
  std::array<std::vector<onset_core::HitSplit>, onset_core::kHitClassCount> splits;
  std::array<std::vector<float>, onset_core::kHitClassCount> leaves;
  std::array<float, onset_core::kHitClassCount> base{};
  onset_core::HitModel model;  // views of the vectors above
};

// Writes NAME.hits.f32 (features), NAME.hits.ms.u32 (times) and NAME.truth.txt for one mono file,
// analysed as detection does (its levelled signal, as a drum stem), and its line in DIR/index.txt.
// For the net, its pickers' candidates, and beside them NAME.patches.f32 (candidates x kNetBands x
// kNetFrames, [band][frame]). Returns the candidates' times; for the net, the trees' too, to compare.
struct DumpedTimes {
  std::vector<std::uint32_t> candidates, trees;
};
DumpedTimes dump_hits(const std::filesystem::path& dir, const std::string& name, const std::string& kit,
               std::span<const float> mono, const Groove& truth,
               onset_core::CandidatePicker picker = onset_core::CandidatePicker::ForTrees);
// Runs the fitting over DIR's candidates; one model per kit, keyed by kit. Empty on failure.
// With `reuse`, models fitted by an earlier run in folds_dir are read back instead.
std::map<std::string, LoadedHitModel> fit_kit_folds(const std::filesystem::path& hits_dir,
                                                    const std::filesystem::path& folds_dir, bool reuse = false);
