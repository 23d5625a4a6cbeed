/*
 * Reads the groove corpus's text files into structs, and maps both the truth's class names and the
 * score's events onto one HitClass so that the two can be compared. Each line is split on
 * whitespace by itself. A malformed line in the corpus list costs only that line, but a bad hit, a
 * missing downbeat or a tempo that is not positive rejects the whole truth file.
 */
#include "groove_truth.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace groove_bench {

using score_core::DrumArticulation;
using score_core::DrumKitPiece;

std::optional<HitClass> class_from_name(std::string_view name) {
  const auto at = std::find(kClassNames.begin(), kClassNames.end(), name);
  if (at == kClassNames.end()) return std::nullopt;
  // The position is the enum value, so kClassNames must keep HitClass's order: "snare" is found at
  // 1 and becomes HitClass::Snare.
  return static_cast<HitClass>(at - kClassNames.begin());
}

HitClass class_of(const score_core::DrumScoreEvent& event) {
  switch (event.piece) {
    case DrumKitPiece::Kick: return HitClass::Kick;
    case DrumKitPiece::Snare:
      if (event.articulation == DrumArticulation::Rimshot) return HitClass::Rimshot;
      if (event.articulation == DrumArticulation::SideStick) return HitClass::CrossStick;
      return HitClass::Snare;
    case DrumKitPiece::ClosedHat: return HitClass::ClosedHat;
    case DrumKitPiece::PedalHat: return HitClass::PedalHat;
    case DrumKitPiece::OpenHat: return HitClass::OpenHat;
    case DrumKitPiece::Ride: return event.articulation == DrumArticulation::Bell ? HitClass::RideBell : HitClass::Ride;
    case DrumKitPiece::Crash: return HitClass::Crash;
    case DrumKitPiece::HighTom: return HitClass::HighTom;
    case DrumKitPiece::MidTom: return HitClass::MidTom;
    case DrumKitPiece::LowTom: return HitClass::LowTom;
  }
  return HitClass::Kick;
}

std::vector<Render> read_corpus(const std::filesystem::path& dir) {
  std::vector<Render> renders;
  std::ifstream list(dir / "corpus.txt");
  for (std::string line; std::getline(list, line);) {
    std::istringstream fields(line);
    Render r;
    std::string wav, truth;
    // All seven fields must parse, group as an integer; text after the seventh is ignored.
    if (!(fields >> wav >> truth >> r.performance >> r.kit >> r.variant >> r.group >> r.split)) continue;
    r.wav = wav;
    r.truth_path = truth;
    renders.push_back(std::move(r));
  }
  return renders;
}

std::optional<Truth> read_truth(const std::filesystem::path& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  Truth t;
  for (std::string line; std::getline(in, line);) {
    std::istringstream f(line);
    std::string key;
    f >> key;
    if (key == "tempo") {
      f >> t.bpm;
    } else if (key == "meter") {
      f >> t.numerator >> t.denominator;
    } else if (key == "lead_ms") {
      f >> t.lead_ms;
    } else if (key == "beat") {
      double ms = 0;
      int index = -1;
      // Index 0 marks the first beat of a bar; other beats, and lines without a readable index,
      // are dropped.
      if (f >> ms >> index && index == 0) t.downbeats_ms.push_back(ms);
    } else if (key == "hit") {
      TruthHit h;
      std::string name;
      f >> h.ms >> name >> h.velocity;
      const auto cls = class_from_name(name);
      if (!f || !cls) return std::nullopt;
      h.cls = *cls;
      t.hits.push_back(h);
    }
  }
  // quarter_ms() divides by bpm, so zero must not get through; non-numeric text after "tempo"
  // stores 0 and ends here too.
  if (t.downbeats_ms.empty() || t.bpm <= 0) return std::nullopt;
  std::stable_sort(t.hits.begin(), t.hits.end(), [](const TruthHit& a, const TruthHit& b) { return a.ms < b.ms; });
  return t;
}

}  // namespace groove_bench
