// The chart a drummer gets from a recording. General MIDI grooves with known bar lines (straight
// grooves in 4/4, 3/4 and 6/8 at 60 to 200 BPM, pickups of one and two beats, silent and
// accompanied intros, shuffles, jazz ride grooves, 12/8 feels, triplet fills in straight grooves,
// sixteenth grooves with ghost notes and tom fills; each steady and humanized by up to 15 ms and
// 15 velocity steps), written and rendered by chart_corpus.py through the FluidSynth soundfonts
// and two recorded kits of the analysis corpus, are transcribed as a song opened in the window
// is (no separation model: the whole file is analysed) and laid out as the score view lays them
// out at 100 % and as the PDF sheet does. Per case:
//   tempo    |found − played| in quarter notes a minute; the meter found ("!" when wrong)
//   bar 1    where the transcription starts bar 1, in ms
//   down     share of the bars' detected downbeats whose hit lands on its bar's first slot
//   slots    share of the detected onsets whose hit lands on the slot they were played on
//            (straight or triplet; a constant detection latency is taken off first)
//   miss     played onsets with no detected hit within 35 ms (the detector's part, not the chart's)
//   acc/gh   accents and ghosts marked where none was played (a played accent stands 20 velocity
//            steps over the median of its piece's hits around it; a played ghost is a snare 20
//            under it, or softer than 45); the totals also count the played ones marked
//   grid     the grid the transcription chose ("!" when a triplet feel did not get a triplet
//            grid, or a straight one did)
//   coll     onsets of one voice in one system closer than the engraving minimum (two half
//            noteheads and the white between), or whose heads overlap, in the score view's
//            layout; pdf: onsets as close on the PDF sheet
//   sys/pg   the PDF sheet's systems and pages; few: the fewest bars a system holds
//   swing    swing marks the score view draws; tup: tuplets it draws
//   tupl     share of the onsets played on a triplet's second or third eighth that the score
//            view writes as triplets: under a tuplet of their voice, or a third eighth as a
//            swung eighth after a swing mark ("-" where none was played)
// The straight grooves also print the velocity spread of hits played alike and the first hit's
// pieces (kick and hat on the first sample).
//   bench-chart [--dir DIR] [--only TEXT] [--verbose] [--hits]
// --only keeps the cases whose groove or source name holds TEXT; --verbose prints the wrong
// downbeats, slots and marks of each case; --hits prints every detected hit with its velocity
// and articulation beside the hits played there.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "codec_core/decode.hpp"
#include "engrave_core/sheet.hpp"
#include "engrave_core/sheet_content.hpp"
#include "tolvane_engine/domain/score_edits.hpp"
#include "tolvane_engine/export/sheet_speller.hpp"
#include "tolvane_engine/layout/score_layout.hpp"
#include "tolvane_engine/worker/analysis_pipeline.hpp"

namespace {

namespace fs = std::filesystem;
using score_core::DrumArticulation;
using score_core::DrumKitPiece;
using score_core::DrumScoreEvent;

constexpr int kQ = 12;  // the truth's places per quarter

struct TruthHit {
  double ms;
  int key;
  int velocity;
  int pos;  // twelfths of a quarter from bar 1
  bool accent = false;
  bool ghost = false;
};

struct Truth {
  double bpm = 120;
  int numerator = 4, denominator = 4;
  double bar_one_ms = 0;
  bool triplet = false;
  bool steady = true;
  std::string family;
  std::vector<TruthHit> hits;
  double beat_ms() const { return 60000.0 / bpm; }
  int bar_q() const { return numerator * 4 * kQ / denominator; }
};

DrumKitPiece piece_of(int key) {
  switch (key) {
    case 35: case 36: return DrumKitPiece::Kick;
    case 37: case 38: case 40: return DrumKitPiece::Snare;
    case 42: return DrumKitPiece::ClosedHat;
    case 44: return DrumKitPiece::PedalHat;
    case 46: return DrumKitPiece::OpenHat;
    case 49: case 52: case 55: case 57: return DrumKitPiece::Crash;
    case 51: case 53: case 59: return DrumKitPiece::Ride;
    case 41: case 43: return DrumKitPiece::LowTom;
    case 45: case 47: return DrumKitPiece::MidTom;
    default: return DrumKitPiece::HighTom;
  }
}

// A played accent stands out of its piece's hits around it (four each side), a played ghost is a
// snare well under them: the same yardstick the transcription is held to.
void mark_played_articulations(Truth& t) {
  std::map<DrumKitPiece, std::vector<std::size_t>> by_piece;
  for (std::size_t i = 0; i < t.hits.size(); ++i) by_piece[piece_of(t.hits[i].key)].push_back(i);
  for (const auto& [piece, hits] : by_piece) {
    for (std::size_t k = 0; k < hits.size(); ++k) {
      std::vector<int> around;
      for (std::size_t j = k >= 4 ? k - 4 : 0; j < std::min(hits.size(), k + 5); ++j) around.push_back(t.hits[hits[j]].velocity);
      std::nth_element(around.begin(), around.begin() + static_cast<std::ptrdiff_t>(around.size() / 2), around.end());
      const int median = around[around.size() / 2];
      TruthHit& h = t.hits[hits[k]];
      h.accent = around.size() > 1 && h.velocity >= median + 20;
      h.ghost = piece == DrumKitPiece::Snare && (h.velocity < 45 || h.velocity <= median - 20);
    }
  }
}

Truth read_truth(const fs::path& path) {
  Truth t;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::istringstream f(line);
    std::string key;
    f >> key;
    if (key == "bpm") f >> t.bpm;
    else if (key == "meter") f >> t.numerator >> t.denominator;
    else if (key == "bar_one_ms") f >> t.bar_one_ms;
    else if (key == "feel") {
      std::string feel;
      f >> feel;
      t.triplet = feel == "triplet";
    } else if (key == "family") f >> t.family;
    else if (key == "steady") f >> t.steady;
    else if (key == "hit") {
      TruthHit h{};
      f >> h.ms >> h.key >> h.velocity >> h.pos;
      t.hits.push_back(h);
    }
  }
  mark_played_articulations(t);
  return t;
}

struct CorpusFile {
  fs::path wav;
  std::string source, groove;
  Truth truth;
};

std::vector<CorpusFile> build_corpus(const fs::path& dir, const std::string& only) {
  std::string command = "/usr/bin/python3 '" TOLVANE_BENCH_CHART_DIR "/chart_corpus.py' '" + dir.string() + "' --jobs 2";
  if (!only.empty()) command += " --only '" + only + "'";
  if (std::system((command + " >&2").c_str()) != 0) return {};
  std::vector<CorpusFile> files;
  std::map<std::string, Truth> truths;
  std::ifstream list(dir / "corpus.txt");
  for (std::string line; std::getline(list, line);) {
    std::istringstream fields(line);
    std::string wav, truth;
    CorpusFile f;
    if (!(fields >> wav >> truth >> f.source >> f.groove)) continue;
    f.wav = wav;
    auto known = truths.find(truth);
    if (known == truths.end()) known = truths.emplace(truth, read_truth(truth)).first;
    f.truth = known->second;
    files.push_back(std::move(f));
  }
  return files;
}

struct Figures {
  double tempo_error = 0;
  bool meter_right = false;
  std::string meter;
  double bar_one_ms = 0;
  int downbeats = 0, downbeat_bars = 0;
  int slots_right = 0, onsets = 0, missed = 0;
  int unplayed_accents = 0, unplayed_ghosts = 0;
  int played_accents = 0, accents_found = 0, played_ghosts = 0, ghosts_found = 0;
  std::string grid;
  bool grid_right = false;
  int collisions = 0, sheet_collisions = 0;
  int tuplet_onsets = 0, in_tuplets = 0;
  int systems = 0, pages = 0, fewest = 0, swing_marks = 0, tuplets_drawn = 0;
  int spread = 0;
  std::string first;
  bool first_right = false;
  std::string wrong;  // for --verbose
};

const DrumScoreEvent* nearest(const std::vector<DrumScoreEvent>& events, double ms, double within,
                              const std::set<const DrumScoreEvent*>* claimed, const DrumKitPiece* piece) {
  const DrumScoreEvent* best = nullptr;
  for (const auto& e : events) {
    if ((piece && e.piece != *piece) || (claimed && claimed->count(&e))) continue;
    const double d = std::fabs(static_cast<double>(e.timestamp_ms) - ms);
    if (d <= within && (!best || d < std::fabs(static_cast<double>(best->timestamp_ms) - ms))) best = &e;
  }
  return best;
}

// What was heard and played around a wrong mark, for --verbose.
constexpr double kAroundMs = 120.0;
std::string hits_near(const std::vector<DrumScoreEvent>& raw, std::uint64_t ms) {
  std::string out;
  for (const auto& e : raw) {
    if (std::fabs(static_cast<double>(e.timestamp_ms) - static_cast<double>(ms)) > kAroundMs) continue;
    out += " " + std::string(score_core::to_string(e.piece)) + " " + std::to_string(e.velocity) + "@" +
           std::to_string(e.timestamp_ms);
  }
  return out;
}
// The piece's hits around a hit, as the accent rule reads them.
std::string same_piece_near(const std::vector<DrumScoreEvent>& raw, const DrumScoreEvent& hit) {
  std::vector<const DrumScoreEvent*> same;
  for (const auto& e : raw) {
    if (e.piece == hit.piece) same.push_back(&e);
  }
  const auto at = std::find(same.begin(), same.end(), &hit) - same.begin();
  std::string out;
  for (auto k = std::max<std::ptrdiff_t>(0, at - 4); k < std::min<std::ptrdiff_t>(std::ssize(same), at + 5); ++k) {
    out += " " + std::to_string(same[static_cast<std::size_t>(k)]->velocity) + (k == at ? "*" : "");
  }
  return out;
}
std::string played_near(const Truth& truth, std::uint64_t ms, double within = kAroundMs) {
  std::string out;
  for (const TruthHit& h : truth.hits) {
    if (std::fabs(h.ms - static_cast<double>(ms)) > within) continue;
    out += " " + std::string(score_core::to_string(piece_of(h.key))) + " " + std::to_string(h.velocity) + "@" +
           std::to_string(static_cast<long long>(std::lround(h.ms)));
  }
  return out;
}

std::string list_detected(const std::vector<DrumScoreEvent>& raw, const Truth& truth) {
  std::string out;
  for (const auto& e : raw) {
    const char* mark = e.articulation == DrumArticulation::Accent ? " >" : e.articulation == DrumArticulation::Ghost ? " ()" : "";
    out += "  " + std::to_string(e.timestamp_ms) + " " + std::string(score_core::to_string(e.piece)) + " " +
           std::to_string(e.velocity) + mark + "   played:" + played_near(truth, e.timestamp_ms, 20.0) + "\n";
  }
  return out;
}

// Onsets of one voice in one system closer than the engraving minimum (a black notehead is 1.18
// staff spaces wide), or whose heads overlap: a chord's displaced head (a second) stands a
// notehead beside its stem's others and must clear the next onset's heads, not its own.
int count_collisions(const tolvane_engine::ScoreLayout& layout, std::string* wrong) {
  const float head = 1.18f * layout.metrics.staff_space;
  const float min_gap = tolvane_engine::kMinOnsetSpacing * layout.metrics.staff_space;
  int collisions = 0;
  for (const auto& system : layout.systems) {
    struct Onset {
      float x;
      std::vector<float> heads;
      std::string id;
    };
    std::map<int, std::vector<Onset>> by_voice;
    for (std::uint64_t m = system.first_measure; m < system.end_measure && m < layout.measures.size(); ++m) {
      const auto& measure = layout.measures[m];
      std::map<std::string, float> head_x;
      for (const auto& n : measure.notes) head_x[n.id] = n.x;
      for (const auto& stem : measure.stems) {
        Onset o{stem.x, {}, stem.hit_ids.empty() ? "" : stem.hit_ids.front()};
        for (const auto& id : stem.hit_ids) {
          const auto h = head_x.find(id);
          if (h != head_x.end()) o.heads.push_back(h->second);
        }
        by_voice[stem.voice].push_back(std::move(o));
      }
    }
    for (auto& [voice, onsets] : by_voice) {
      std::sort(onsets.begin(), onsets.end(), [](const Onset& a, const Onset& b) { return a.x < b.x; });
      for (std::size_t i = 1; i < onsets.size(); ++i) {
        const Onset& a = onsets[i - 1];
        const Onset& b = onsets[i];
        float closest_heads = b.x - a.x;
        for (float ha : a.heads) {
          for (float hb : b.heads) closest_heads = std::min(closest_heads, std::fabs(hb - ha));
        }
        const bool collides = b.x - a.x < min_gap - 0.01f || closest_heads < head - 0.01f;
        collisions += collides;
        if (collides && wrong) {
          char note[200];
          std::snprintf(note, sizeof note, "  collision in system %llu, voice %d: %s and %s, stems %.1f apart, heads %.1f (spaces)\n",
                        static_cast<unsigned long long>(system.index), voice, a.id.c_str(), b.id.c_str(),
                        (b.x - a.x) / layout.metrics.staff_space, closest_heads / layout.metrics.staff_space);
          *wrong += note;
        }
      }
    }
  }
  return collisions;
}

// The same on the PDF sheet, in its own spaces.
int count_sheet_collisions(const engrave_core::SheetLayout& layout) {
  const float min_gap = tolvane_engine::kMinOnsetSpacing * engrave_core::kSheetStaffSpace;
  int collisions = 0;
  for (const auto& system : layout.systems) {
    for (const bool down : {false, true}) {
      std::vector<float> xs;
      for (const auto& m : system.measures) {
        const float left = engrave_core::kSheetSystemLeft + m.x_start + engrave_core::kSheetContentInset;
        const float right = engrave_core::kSheetSystemLeft + m.x_end - engrave_core::kSheetContentEndInset;
        for (const auto& stem : layout.speller({m.index, left, right}).stems) {
          if (stem.down == down) xs.push_back(stem.x);
        }
      }
      std::sort(xs.begin(), xs.end());
      for (std::size_t i = 1; i < xs.size(); ++i) collisions += xs[i] - xs[i - 1] < min_gap - 0.01f;
    }
  }
  return collisions;
}

// Whether the layout draws a hit under a tuplet of its voice: the tuplet's bracket or beam spans
// its notehead (a beam ends on a stem, half a notehead beside the head's centre).
struct TupletLookup {
  struct Place {
    std::size_t measure;
    float x;
    bool feet;
  };
  const tolvane_engine::ScoreLayout& layout;
  std::map<std::string, Place> places;
  explicit TupletLookup(const tolvane_engine::ScoreLayout& l) : layout(l) {
    for (std::size_t m = 0; m < layout.measures.size(); ++m) {
      std::map<std::string, int> voice_of;
      for (const auto& stem : layout.measures[m].stems) {
        for (const auto& id : stem.hit_ids) voice_of[id] = stem.voice;
      }
      for (const auto& n : layout.measures[m].notes) {
        const auto v = voice_of.find(n.id);
        places[n.id] = {m, n.x, v != voice_of.end() ? v->second == 1 : n.stem_down};
      }
    }
  }
  std::string describe(const std::string& id) const {
    const auto p = places.find(id);
    if (p == places.end()) return "not drawn";
    std::string text = "x " + std::to_string(p->second.x) + (p->second.feet ? " feet" : " hands") + "; tuplets";
    for (const auto& t : layout.measures[p->second.measure].tuplets)
      text += " [" + std::to_string(t.x1) + ", " + std::to_string(t.x2) + (t.below ? " below]" : "]");
    return text;
  }
  // A swing mark at or before the hit's measure.
  bool swung(const std::string& id) const {
    const auto p = places.find(id);
    if (p == places.end()) return false;
    for (std::size_t m = 0; m <= p->second.measure; ++m) {
      if (layout.measures[m].swing_mark) return true;
    }
    return false;
  }
  bool drawn_in_tuplet(const std::string& id) const {
    const auto p = places.find(id);
    if (p == places.end()) return false;
    const float slack = 1.2f * layout.metrics.staff_space;
    for (const auto& t : layout.measures[p->second.measure].tuplets) {
      if (t.below == p->second.feet && p->second.x >= t.x1 - slack && p->second.x <= t.x2 + slack) return true;
    }
    return false;
  }
};

Figures measure(const tolvane_engine::AnalysisResult& result, const std::vector<DrumScoreEvent>& raw, const Truth& truth,
                const std::string& family) {
  Figures f;
  const score_core::DrumScore& score = result.score;
  f.tempo_error = std::fabs(static_cast<double>(score.tempo_bpm) - truth.bpm);
  f.meter = std::to_string(score.time_signature.numerator) + "/" + std::to_string(score.time_signature.denominator);
  f.meter_right = score.time_signature.numerator == truth.numerator && score.time_signature.denominator == truth.denominator;
  f.bar_one_ms = static_cast<double>(score.bar_one_ms);
  f.grid = result.quantization;
  const std::size_t grid_index = tolvane_engine::grid_index_for_label(f.grid);
  const bool triplet_grid = grid_index == 2 || grid_index == 4;
  f.grid_right = triplet_grid == truth.triplet;

  std::map<std::string, const DrumScoreEvent*> quantized;
  for (const auto& e : score.events) quantized[e.id] = &e;
  const auto placed = [&](const DrumScoreEvent* e) -> const DrumScoreEvent* {
    if (!e) return nullptr;
    const auto q = quantized.find(e->id);
    return q == quantized.end() ? nullptr : q->second;
  };

  // Onsets: the played hits of one place together, each matched to the nearest detected hit.
  struct Onset {
    int pos;
    double ms;  // as played (the first limb)
    const DrumScoreEvent* hit;  // as placed in the chart
  };
  std::vector<Onset> onsets;
  for (const TruthHit& h : truth.hits) {
    if (!onsets.empty() && onsets.back().pos == h.pos) continue;
    onsets.push_back({h.pos, h.ms, placed(nearest(raw, h.ms, 35.0, nullptr, nullptr))});
  }
  const double beat = truth.beat_ms();
  std::vector<double> offsets;
  for (const Onset& o : onsets) {
    if (o.hit) offsets.push_back(static_cast<double>(o.hit->timestamp_ms) - (truth.bar_one_ms + o.pos * beat / kQ));
  }
  std::sort(offsets.begin(), offsets.end());
  const double latency = offsets.empty() ? 0.0 : offsets[offsets.size() / 2];
  const double slot_ms = score.beat_ms() / tolvane_engine::kQuantizationGrids[grid_index].subdivisions;
  char note[400];
  for (const Onset& o : onsets) {
    const double nominal = truth.bar_one_ms + o.pos * beat / kQ + latency;
    if (!o.hit) {
      ++f.missed;
    } else {
      ++f.onsets;
      const bool right = std::fabs(static_cast<double>(o.hit->timestamp_ms) - nominal) < 0.04 * beat;
      f.slots_right += right;
      if (!right) {
        std::snprintf(note, sizeof note, "  slot: played %d/12 at %.0f ms, charted %llu\n", o.pos, nominal,
                      static_cast<unsigned long long>(o.hit->timestamp_ms));
        f.wrong += note;
      }
    }
    // A downbeat whose stroke was not detected is the detector's miss, counted above.
    if (o.hit && o.pos >= 0 && o.pos % truth.bar_q() == 0) {
      ++f.downbeat_bars;
      const double t = static_cast<double>(o.hit->timestamp_ms);
      const auto bar = score.bar_at(t, slot_ms / 2.0);
      const bool on_one = bar >= 1 && std::fabs(t - score.bar_start_ms(bar)) < slot_ms / 2.0;
      f.downbeats += on_one;
      if (!on_one) {
        std::snprintf(note, sizeof note, "  downbeat of bar %d at %.0f ms: charted %llu\n", o.pos / truth.bar_q() + 1,
                      o.ms, static_cast<unsigned long long>(o.hit->timestamp_ms));
        f.wrong += note;
      }
    }
  }

  // Each played hit takes the nearest unclaimed detected hit of its piece.
  std::set<const DrumScoreEvent*> claimed;
  std::map<const DrumScoreEvent*, const TruthHit*> played_as;
  std::map<DrumKitPiece, std::vector<int>> residuals;
  for (const TruthHit& h : truth.hits) {
    const DrumKitPiece piece = piece_of(h.key);
    const DrumScoreEvent* hit = nearest(raw, h.ms, 35.0, &claimed, &piece);
    if (!hit) continue;
    claimed.insert(hit);
    played_as[hit] = &h;
    residuals[piece].push_back(static_cast<int>(hit->velocity) - (truth.steady ? 0 : h.velocity));
  }
  for (const auto& e : raw) {
    const DrumScoreEvent* q = placed(&e);
    if (!q) continue;
    const auto p = played_as.find(&e);
    const TruthHit* h = p == played_as.end() ? nullptr : p->second;
    const bool accent = q->articulation == DrumArticulation::Accent && !(h && h->accent);
    const bool ghost = q->articulation == DrumArticulation::Ghost && !(h && h->ghost);
    f.unplayed_accents += accent;
    f.unplayed_ghosts += ghost;
    if (accent || ghost) {
      std::snprintf(note, sizeof note, "  %s not played: %s at %llu ms, velocity %d (played %s %d)\n",
                    accent ? "accent" : "ghost", score_core::to_string(e.piece).data(),
                    static_cast<unsigned long long>(e.timestamp_ms), e.velocity, h ? "at" : "nothing",
                    h ? h->velocity : 0);
      f.wrong += note;
      f.wrong += "    heard:" + hits_near(raw, e.timestamp_ms) + "\n    played:" + played_near(truth, e.timestamp_ms) +
                 "\n    its piece:" + same_piece_near(raw, e) + "\n";
    }
  }
  // Played marks are counted on the hits of their piece that were detected.
  for (const auto& [hit, h] : played_as) {
    const DrumScoreEvent* q = placed(hit);
    const DrumArticulation a = q ? q->articulation : DrumArticulation::Normal;
    f.played_accents += h->accent;
    f.accents_found += h->accent && a == DrumArticulation::Accent;
    f.played_ghosts += h->ghost;
    f.ghosts_found += h->ghost && a == DrumArticulation::Ghost;
    if ((h->accent && a != DrumArticulation::Accent) || (h->ghost && a != DrumArticulation::Ghost)) {
      std::snprintf(note, sizeof note, "  played %s not marked: %s at %llu ms, velocity %d (played %d)\n",
                    h->accent ? "accent" : "ghost", score_core::to_string(hit->piece).data(),
                    static_cast<unsigned long long>(hit->timestamp_ms), hit->velocity, h->velocity);
      f.wrong += note;
    }
  }
  for (const auto& [piece, r] : residuals) {
    const auto [lo, hi] = std::minmax_element(r.begin(), r.end());
    f.spread = std::max(f.spread, *hi - *lo);
  }
  if (family == "straight") {
    std::set<DrumKitPiece> first;
    for (const auto& e : raw) {
      if (e.timestamp_ms <= 30) first.insert(e.piece);
    }
    for (DrumKitPiece p : first) f.first += (f.first.empty() ? "" : "+") + std::string(score_core::to_string(p));
    f.first_right = first == std::set<DrumKitPiece>{DrumKitPiece::Kick, DrumKitPiece::ClosedHat};
  }

  tolvane_engine::ScoreLayoutMetrics metrics;
  metrics.grid_index = static_cast<std::uint8_t>(grid_index);
  const auto layout = tolvane_engine::layout_score(score, metrics);
  f.collisions = count_collisions(layout, &f.wrong);
  const auto sheet = tolvane_engine::sheet_layout(score, static_cast<std::uint8_t>(grid_index));
  f.sheet_collisions = count_sheet_collisions(sheet);
  f.systems = static_cast<int>(sheet.systems.size());
  f.pages = static_cast<int>(engrave_core::paginate_sheet(score, sheet).page_count);
  f.fewest = 0;
  for (const auto& system : sheet.systems) {
    const int bars = static_cast<int>(system.measures.size());
    f.fewest = f.fewest == 0 ? bars : std::min(f.fewest, bars);
  }
  for (const auto& m : layout.measures) {
    f.swing_marks += m.swing_mark.has_value();
    f.tuplets_drawn += static_cast<int>(m.tuplets.size());
  }
  const TupletLookup tuplets(layout);
  for (const Onset& o : onsets) {
    const int place = ((o.pos % kQ) + kQ) % kQ;
    if (!o.hit || (place != 4 && place != 8)) continue;
    ++f.tuplet_onsets;
    const bool drawn = tuplets.drawn_in_tuplet(o.hit->id) || (place == 8 && tuplets.swung(o.hit->id));
    f.in_tuplets += drawn;
    if (!drawn) {
      std::snprintf(note, sizeof note, "  not under a tuplet: played %d/12, charted %llu (%s)\n", o.pos,
                    static_cast<unsigned long long>(o.hit->timestamp_ms), tuplets.describe(o.hit->id).c_str());
      f.wrong += note;
    }
  }
  return f;
}

struct Totals {
  int cases = 0, tempo_ok = 0, meter_ok = 0, grid_ok = 0;
  int downbeats = 0, downbeat_bars = 0, slots_right = 0, onsets = 0, missed = 0;
  int accents = 0, ghosts = 0, collisions = 0, sheet_collisions = 0;
  int played_accents = 0, accents_found = 0, played_ghosts = 0, ghosts_found = 0;
  int tuplet_onsets = 0, in_tuplets = 0;
  int pages = 0, lone_last = 0, marked = 0, with_tuplets = 0;
  double worst_tuplets = 1;
  double worst_tempo = 0, worst_downbeats = 1, worst_slots = 1;
  int spread_ok = 0, first_ok = 0, straight_cases = 0, worst_spread = 0;
};

void add(Totals& t, const Figures& f, bool steady, const std::string& family) {
  ++t.cases;
  t.tempo_ok += f.tempo_error <= (steady ? 0.05 : 0.5);
  t.meter_ok += f.meter_right;
  t.grid_ok += f.grid_right;
  t.downbeats += f.downbeats;
  t.downbeat_bars += f.downbeat_bars;
  t.slots_right += f.slots_right;
  t.onsets += f.onsets;
  t.missed += f.missed;
  t.accents += f.unplayed_accents;
  t.ghosts += f.unplayed_ghosts;
  t.played_accents += f.played_accents;
  t.accents_found += f.accents_found;
  t.played_ghosts += f.played_ghosts;
  t.ghosts_found += f.ghosts_found;
  t.collisions += f.collisions;
  t.sheet_collisions += f.sheet_collisions;
  t.tuplet_onsets += f.tuplet_onsets;
  t.in_tuplets += f.in_tuplets;
  t.pages += f.pages;
  t.lone_last += f.systems > 1 && f.fewest == 1;
  t.marked += f.swing_marks > 0;
  t.with_tuplets += f.tuplets_drawn > 0;
  if (f.tuplet_onsets) t.worst_tuplets = std::min(t.worst_tuplets, static_cast<double>(f.in_tuplets) / f.tuplet_onsets);
  t.worst_tempo = std::max(t.worst_tempo, f.tempo_error);
  if (f.downbeat_bars) t.worst_downbeats = std::min(t.worst_downbeats, static_cast<double>(f.downbeats) / f.downbeat_bars);
  if (f.onsets) t.worst_slots = std::min(t.worst_slots, static_cast<double>(f.slots_right) / f.onsets);
  if (family == "straight") {
    ++t.straight_cases;
    t.spread_ok += f.spread <= 16;
    t.first_ok += f.first_right;
    t.worst_spread = std::max(t.worst_spread, f.spread);
  }
}

double percent(int part, int whole) { return whole ? 100.0 * part / whole : 100.0; }

void print_totals(const char* title, const Totals& t, bool steady, bool triplet) {
  if (t.cases == 0) return;
  std::printf("\n%s, %d cases:\n", title, t.cases);
  std::printf("  tempo within %.2f BPM     %4d of %-4d worst %.3f BPM          goal: all\n", steady ? 0.05 : 0.5,
              t.tempo_ok, t.cases, t.worst_tempo);
  std::printf("  meter found              %4d of %d\n", t.meter_ok, t.cases);
  std::printf("  grid chosen right        %4d of %d\n", t.grid_ok, t.cases);
  std::printf("  downbeats on slot 1      %5.1f %%     worst case %5.1f %%      goal: %s\n",
              percent(t.downbeats, t.downbeat_bars), 100.0 * t.worst_downbeats, steady ? "100 %" : ">= 98 %");
  std::printf("  hits on their slot       %5.1f %%     worst case %5.1f %%      goal: %s\n",
              percent(t.slots_right, t.onsets), 100.0 * t.worst_slots, triplet ? ">= 98 %" : "(none)");
  std::printf("  onsets not detected      %4d of %d\n", t.missed, t.missed + t.onsets);
  std::printf("  accents not played       %4d                                 goal: %s\n", t.accents, steady ? "0" : "(none)");
  std::printf("  ghosts not played        %4d                                 goal: %s\n", t.ghosts, steady ? "0" : "(none)");
  std::printf("  played accents marked    %4d of %d\n", t.accents_found, t.played_accents);
  std::printf("  played ghosts marked     %4d of %d\n", t.ghosts_found, t.played_ghosts);
  std::printf("  collisions (view)        %4d                                 goal: 0\n", t.collisions);
  std::printf("  collisions (sheet)       %4d                                 goal: 0\n", t.sheet_collisions);
  std::printf("  sheet pages              %4d                                 lone last systems %d (goal: 0)\n", t.pages,
              t.lone_last);
  std::printf("  with a swing mark        %4d of %-4d with tuplets %d\n", t.marked, t.cases, t.with_tuplets);
  if (t.tuplet_onsets) {
    std::printf("  triplet eighths in tuplets %5.1f %%   worst case %5.1f %%      goal: all (%d of %d)\n",
                percent(t.in_tuplets, t.tuplet_onsets), 100.0 * t.worst_tuplets, t.in_tuplets, t.tuplet_onsets);
  }
  if (t.straight_cases) {
    std::printf("  velocity spread <= 16    %4d of %-4d worst %d\n", t.spread_ok, t.straight_cases, t.worst_spread);
    std::printf("  first hit named right    %4d of %d\n", t.first_ok, t.straight_cases);
  }
}

}  // namespace

int main(int argc, char** argv) {
  fs::path dir = fs::temp_directory_path() / "tolvane-bench-chart-corpus";
  std::string only;
  bool verbose = false, list_hits = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--dir" && i + 1 < argc) dir = argv[++i];
    else if (a == "--only" && i + 1 < argc) only = argv[++i];
    else if (a == "--verbose") verbose = true;
    else if (a == "--hits") list_hits = true;
  }
  fs::create_directories(dir);
  // The corpus script filters by groove; a source name is filtered here.
  const bool source_filter = only == "FluidR3_GM" || only == "TimGM6mb" || only == "MuseScore_Lite" ||
                             only == "Csound_GMbank" || only == "ForzeeStereo" || only == "Millo_MultiLayered2";
  const auto files = build_corpus(dir, source_filter ? "" : only);
  if (files.empty()) {
    std::printf("the chart corpus could not be made (python3-mido, python3-numpy, fluidsynth, sox and the soundfonts "
                "and kits of scripts/deps/bench-packages.txt are needed)\n");
    return 1;
  }
  std::printf("%-19s %-26s %8s %-5s %8s %6s %6s %4s %3s %3s %-6s %4s %4s %5s %3s %2s %3s %5s %3s %7s  %s\n", "source",
              "groove", "tempo", "meter", "bar 1", "down", "slots", "miss", "acc", "gh", "grid", "coll", "pdf", "tupl", "sys",
              "pg", "few", "swing", "tup", "spread", "first hit");
  std::map<std::string, Totals> by_family[2];
  Totals all[2];
  bool failed = false;
  for (const CorpusFile& file : files) {
    if (source_filter && file.source != only) continue;
    auto audio = codec_core::decode_audio_file(file.wav);
    if (!audio) {
      std::printf("%s: %s\n", file.wav.c_str(), audio.error().to_string().c_str());
      failed = true;
      continue;
    }
    std::vector<DrumScoreEvent> raw;
    tolvane_engine::AnalysisServices services = tolvane_engine::default_analysis_services();
    services.detect = [inner = services.detect, &raw](const pcm_core::AudioBuffer& a, const onset_core::DrumHitOptions& o,
                                                     const base_core::CancelToken& c) {
      auto hits = inner(a, o, c);
      if (hits) raw = hits->events;
      return hits;
    };
    tolvane_engine::AnalysisInput input;
    input.audio = tolvane_engine::share_audio(std::move(*audio));
    input.title = file.groove;
    auto outcome = tolvane_engine::run_analysis(std::move(input), services);
    const auto* result = std::get_if<tolvane_engine::AnalysisResult>(&outcome);
    if (!result) {
      std::printf("%s: the analysis failed\n", file.wav.c_str());
      failed = true;
      continue;
    }
    const Truth& t = file.truth;
    const Figures f = measure(*result, raw, t, t.family);
    std::string spread = t.family == "straight" ? std::to_string(f.spread) : "";
    char tupl[16] = "-";
    if (f.tuplet_onsets) std::snprintf(tupl, sizeof tupl, "%.0f%%", percent(f.in_tuplets, f.tuplet_onsets));
    std::printf("%-19s %-26s %8.3f %-5s %8.0f %5.0f%% %5.0f%% %4d %3d %3d %-6s %4d %4d %5s %3d %2d %3d %5d %3d %7s  %s\n",
                file.source.c_str(), file.groove.c_str(), f.tempo_error, (f.meter + (f.meter_right ? "" : "!")).c_str(),
                f.bar_one_ms, percent(f.downbeats, f.downbeat_bars), percent(f.slots_right, f.onsets), f.missed,
                f.unplayed_accents, f.unplayed_ghosts, (f.grid + (f.grid_right ? "" : "!")).c_str(), f.collisions,
                f.sheet_collisions, tupl, f.systems, f.pages, f.fewest, f.swing_marks, f.tuplets_drawn, spread.c_str(),
                t.family != "straight" ? "" : (f.first.empty() ? "none" : f.first + (f.first_right ? "" : " (wrong)")).c_str());
    if (verbose) std::printf("%s", f.wrong.c_str());
    if (list_hits) std::printf("%s", list_detected(raw, t).c_str());
    add(by_family[t.steady][t.family], f, t.steady, t.family);
    add(all[t.steady], f, t.steady, t.family);
  }
  const std::map<std::string, const char*> names = {
      {"straight", "straight grooves in 4/4, 3/4 and 6/8"}, {"pickup", "pickups of one and two beats"},
      {"intro", "silent and accompanied intros"},         {"shuffle", "shuffles"},
      {"jazz", "jazz ride grooves"},                       {"triplets", "12/8 triplet feels"},
      {"fill", "straight grooves with triplet fills"},     {"ghosts", "sixteenth grooves with ghost notes and tom fills"}};
  for (int steady = 1; steady >= 0; --steady) {
    for (const auto& [family, totals] : by_family[steady]) {
      const auto name = names.find(family);
      const std::string title = std::string(name != names.end() ? name->second : family.c_str()) +
                                (steady ? ", steady" : ", humanized (+-15 ms, +-15 velocity)");
      const bool triplet = family == "shuffle" || family == "jazz" || family == "triplets";
      print_totals(title.c_str(), totals, steady, triplet);
    }
  }
  print_totals("all steady cases", all[1], true, false);
  print_totals("all humanized cases", all[0], false, false);
  return failed ? 1 : 0;
}
