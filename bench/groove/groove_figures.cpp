/*
 * Scores one transcribed render against its truth, yielding a tally of raw counts that callers add
 * up before taking any ratio. The detected hits, as they were before the grid, are paired with the
 * played ones by time to judge detection and naming. The finished chart is judged separately: its
 * tempo, meter and bar lines first, then each truth bar's content on a grid of twelfths of a
 * quarter note. The bar check builds on the earlier steps, since it needs the meter verdict and
 * the chart bar found for each truth downbeat.
 */
#include "groove_figures.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace groove_bench {
namespace {

using score_core::DrumScoreEvent;

bool is_metal(Group g) { return g == Group::Hats || g == Group::Ride || g == Group::Crash; }

// Pairs each truth time with at most one found time within the window, closest pairs first.
std::vector<int> match(const std::vector<double>& truth, const std::vector<double>& found) {
  // Both lists must ascend: the lower edge of the window only moves forward, so found times passed
  // for one truth time are never looked at again.
  std::vector<std::pair<double, std::pair<int, int>>> pairs;
  std::size_t from = 0;
  for (std::size_t i = 0; i < truth.size(); ++i) {
    while (from < found.size() && found[from] < truth[i] - kWindowMs) ++from;
    for (std::size_t j = from; j < found.size() && found[j] <= truth[i] + kWindowMs; ++j)
      pairs.push_back({std::fabs(found[j] - truth[i]), {static_cast<int>(i), static_cast<int>(j)}});
  }
  // Sorting by distance first makes the greedy pass take the closest pairs. With truth 100 and 140
  // and one found time 135, the distances are 35 and 5, so 140 gets it and 100 stays unpaired.
  // Equal distances go to the earlier truth time.
  std::sort(pairs.begin(), pairs.end());
  std::vector<int> partner(truth.size(), -1);
  std::vector<bool> taken(found.size(), false);
  for (const auto& [distance, ij] : pairs) {
    const auto [i, j] = ij;
    if (partner[static_cast<std::size_t>(i)] >= 0 || taken[static_cast<std::size_t>(j)]) continue;
    partner[static_cast<std::size_t>(i)] = j;
    taken[static_cast<std::size_t>(j)] = true;
  }
  return partner;
}

// Every truth entry is either hit or missed, and every found time not used as a partner is extra:
// 10 played, 9 found and 8 paired give 8 hit, 2 missed, 1 extra.
Counts counts_of(const std::vector<int>& partner, std::size_t found) {
  Counts c;
  for (int p : partner) c.hit += p >= 0;
  c.missed = static_cast<int>(partner.size()) - c.hit;
  c.extra = static_cast<int>(found) - c.hit;
  return c;
}

// A place in a bar, in twelfths of a quarter note: the nearest sixteenth or eighth triplet.
int snap_twelfths(double twelfths) {
  // Floor rather than truncation keeps the rest within 0 to 12 for places before the origin too:
  // -1 gives base -1 and rest 11, which snaps to 12 and so to place 0.
  const double base = std::floor(twelfths / 12.0);
  const double rest = twelfths - 12.0 * base;
  int best = 0;
  // The 12 lets a late place carry into the next quarter. 27.6 has base 2 and rest 3.6, nearer 4
  // than 3, so it becomes 28; a tie keeps the lower place.
  for (int place : {0, 3, 4, 6, 8, 9, 12}) {
    if (std::fabs(rest - place) < std::fabs(rest - best)) best = place;
  }
  return static_cast<int>(base) * 12 + best;
}

// 4/4 gives 48 and 6/8 gives 36. 3/4 is also 36, so equal length does not mean equal meter.
int bar_twelfths(int numerator, int denominator) { return numerator * 48 / std::max(denominator, 1); }

// floor division for a place before bar 1.
int bar_of(int place, int bar_length) {
  // With a length of 48, places -1 and -48 are both in bar -1, and -49 is in bar -2; plain
  // division would put -1 in bar 0.
  return place >= 0 ? place / bar_length : -((-place + bar_length - 1) / bar_length);
}

using Slot = std::pair<int, int>;  // class, place in its bar

}  // namespace

Group group_of(HitClass cls) {
  switch (cls) {
    case HitClass::Kick: return Group::Kick;
    case HitClass::Snare: case HitClass::Rimshot: case HitClass::CrossStick: return Group::Snare;
    case HitClass::ClosedHat: case HitClass::PedalHat: case HitClass::OpenHat: return Group::Hats;
    case HitClass::Ride: case HitClass::RideBell: return Group::Ride;
    case HitClass::Crash: return Group::Crash;
    case HitClass::HighTom: case HitClass::MidTom: case HitClass::LowTom: return Group::Toms;
  }
  return Group::Kick;
}

// An empty denominator counts as perfect, so a group neither played nor detected has precision,
// recall and F of 1 and raises the five-class mean.
double Counts::precision() const { return hit + extra ? static_cast<double>(hit) / (hit + extra) : 1.0; }
double Counts::recall() const { return hit + missed ? static_cast<double>(hit) / (hit + missed) : 1.0; }
double Counts::f() const { return 2.0 * hit + extra + missed ? 2.0 * hit / (2.0 * hit + extra + missed) : 1.0; }

// Counts are summed, not averaged, so a render weighs by its number of hits or bars. Memory and
// offsets are kept as lists because a median cannot be formed from partial medians.
void Tally::add(const Tally& o) {
  files += o.files;
  for (int g = 0; g < kGroups; ++g) groups[static_cast<std::size_t>(g)].add(o.groups[static_cast<std::size_t>(g)]);
  cymbals.add(o.cymbals);
  ghosts += o.ghosts;
  ghosts_found += o.ghosts_found;
  closed += o.closed;
  closed_right += o.closed_right;
  open += o.open;
  open_right += o.open_right;
  metals_written += o.metals_written;
  metals_unplayed += o.metals_unplayed;
  sticks += o.sticks;
  sticks_found += o.sticks_found;
  sticks_heard += o.sticks_heard;
  grooves += o.grooves;
  grooves_tempo += o.grooves_tempo;
  fills += o.fills;
  fills_tempo += o.fills_tempo;
  meter_right += o.meter_right;
  bar_one_right += o.bar_one_right;
  downbeats += o.downbeats;
  downbeats_right += o.downbeats_right;
  bars += o.bars;
  bars_right += o.bars_right;
  silent_hits += o.silent_hits;
  silent_files += o.silent_files;
  audio_s += o.audio_s;
  cpu_s += o.cpu_s;
  memory.insert(memory.end(), o.memory.begin(), o.memory.end());
  offsets_ms.insert(offsets_ms.end(), o.offsets_ms.begin(), o.offsets_ms.end());
}

// Cymbals have their own counts because a crash detected for a ride is a hit here, but a miss in
// one group and an extra in the other.
double Tally::five_class_f() const {
  const auto f = [this](Group g) { return groups[static_cast<std::size_t>(g)].f(); };
  return (f(Group::Kick) + f(Group::Snare) + f(Group::Toms) + f(Group::Hats) + cymbals.f()) / 5.0;
}

// Takes the hit figures from raw and the chart figures from score. Audio length, CPU time and
// memory are left for the caller to fill in.
Tally score_render(const Truth& truth, bool fill, const score_core::DrumScore& score,
                   const std::vector<DrumScoreEvent>& raw) {
  Tally t;
  t.files = 1;

  // Hits: per group, the detected hits against the played ones.
  std::vector<DrumScoreEvent> found = raw;
  // The pairing and the binary search below need ascending times.
  std::stable_sort(found.begin(), found.end(),
                   [](const DrumScoreEvent& a, const DrumScoreEvent& b) { return a.timestamp_ms < b.timestamp_ms; });
  // The pointer lists are filled in step with the times, so an index returned by the pairing also
  // finds the hit or event itself. Pass null where only times matter.
  const auto times_in = [&](auto keep, std::vector<const TruthHit*>* played, std::vector<const DrumScoreEvent*>* heard) {
    std::pair<std::vector<double>, std::vector<double>> out;
    for (const TruthHit& h : truth.hits) {
      if (!keep(h.cls)) continue;
      out.first.push_back(h.ms);
      if (played) played->push_back(&h);
    }
    for (const DrumScoreEvent& e : found) {
      if (!keep(class_of(e))) continue;
      out.second.push_back(static_cast<double>(e.timestamp_ms));
      if (heard) heard->push_back(&e);
    }
    return out;
  };
  for (int gi = 0; gi < kGroups; ++gi) {
    const Group g = static_cast<Group>(gi);
    std::vector<const TruthHit*> played;
    std::vector<const DrumScoreEvent*> heard;
    const auto [truth_ms, found_ms] = times_in([g](HitClass c) { return group_of(c) == g; }, &played, &heard);
    // Pairing is by group, so a snare written as a cross-stick still counts as found; the exact
    // class is judged in the loop below.
    const std::vector<int> partner = match(truth_ms, found_ms);
    t.groups[static_cast<std::size_t>(gi)] = counts_of(partner, found_ms.size());
    for (std::size_t i = 0; i < played.size(); ++i) {
      const TruthHit& h = *played[i];
      const DrumScoreEvent* e = partner[i] >= 0 ? heard[static_cast<std::size_t>(partner[i])] : nullptr;
      const HitClass written = e ? class_of(*e) : h.cls;
      if (e) t.offsets_ms.push_back(static_cast<double>(e->timestamp_ms) - h.ms);
      if (h.cls == HitClass::Snare && h.velocity < 40) {
        ++t.ghosts;
        t.ghosts_found += e != nullptr;
      }
      if (h.cls == HitClass::CrossStick) {
        ++t.sticks;
        t.sticks_found += e && written == HitClass::CrossStick;
        t.sticks_heard += e != nullptr;
      }
      if (e && (h.cls == HitClass::ClosedHat || h.cls == HitClass::PedalHat)) {
        ++t.closed;
        t.closed_right += written == HitClass::ClosedHat || written == HitClass::PedalHat;
      }
      if (e && h.cls == HitClass::OpenHat) {
        ++t.open;
        t.open_right += written == HitClass::OpenHat;
      }
    }
  }
  {
    const auto [truth_ms, found_ms] = times_in(
        [](HitClass c) { return group_of(c) == Group::Ride || group_of(c) == Group::Crash; }, nullptr, nullptr);
    t.cymbals = counts_of(match(truth_ms, found_ms), found_ms.size());
  }
  {
    // Metals written with no metal played within the window.
    const auto [truth_ms, found_ms] = times_in([](HitClass c) { return is_metal(group_of(c)); }, nullptr, nullptr);
    for (double ms : found_ms) {
      ++t.metals_written;
      // The first played metal not before the window decides: if it lies past the window's end, so
      // do all later ones. This is no one-to-one pairing, so two detections near one played hat
      // are both accepted.
      const auto near = std::lower_bound(truth_ms.begin(), truth_ms.end(), ms - kWindowMs);
      t.metals_unplayed += near == truth_ms.end() || *near > ms + kWindowMs;
    }
  }

  // The chart: tempo, meter, bar 1, bar lines.
  const bool tempo_right = std::fabs(static_cast<double>(score.tempo_bpm) - truth.bpm) <= 0.5;
  (fill ? t.fills : t.grooves) = 1;
  (fill ? t.fills_tempo : t.grooves_tempo) = tempo_right;
  const bool meter_right =
      score.time_signature.numerator == truth.numerator && score.time_signature.denominator == truth.denominator;
  t.meter_right = meter_right;
  t.bar_one_right = std::fabs(static_cast<double>(score.bar_one_ms) - truth.lead_ms) <= kWindowMs;
  const double measure_ms = score.measure_ms();
  const double bar_one = static_cast<double>(score.bar_one_ms);
  // The chart's bar (1 = bar 1) whose line lies within the window of a truth downbeat; 0 for none.
  const auto chart_bar_at = [&](double downbeat_ms) -> long long {
    // With bar 1 at 1000 ms and bars of 2000 ms, a downbeat at 5030 rounds to bar 3, whose line at
    // 5000 is 30 ms away. Lines before bar 1 do not count.
    const long long n = std::llround((downbeat_ms - bar_one) / measure_ms) + 1;
    if (n < 1 || std::fabs(bar_one + static_cast<double>(n - 1) * measure_ms - downbeat_ms) > kWindowMs) return 0;
    return n;
  };
  const int bars = static_cast<int>(truth.downbeats_ms.size());
  t.bars = bars;
  t.downbeats = bars;
  std::vector<long long> chart_bar(static_cast<std::size_t>(bars));
  for (int k = 0; k < bars; ++k) {
    chart_bar[static_cast<std::size_t>(k)] = chart_bar_at(truth.downbeats_ms[static_cast<std::size_t>(k)]);
    t.downbeats_right += chart_bar[static_cast<std::size_t>(k)] > 0;
  }

  // Bars right as is: the truth bar's (class, place) multiset equals the chart bar's.
  const int truth_length = bar_twelfths(truth.numerator, truth.denominator);
  const double truth_twelfth = truth.quarter_ms() / 12.0;
  std::vector<std::vector<Slot>> played_in(static_cast<std::size_t>(bars));
  for (const TruthHit& h : truth.hits) {
    // Snapping comes before the bar is chosen, so a slightly early downbeat joins the bar it
    // belongs to. In 4/4 with a quarter of 500 ms, a hit 1990 ms after the first downbeat is at
    // 47.76, snaps to 48 and opens the second bar.
    const int place = snap_twelfths((h.ms - truth.downbeats_ms.front()) / truth_twelfth);
    const int k = bar_of(place, truth_length);
    if (k < 0 || k >= bars) continue;
    played_in[static_cast<std::size_t>(k)].push_back({static_cast<int>(h.cls), place - k * truth_length});
  }
  const int chart_length = bar_twelfths(score.time_signature.numerator, score.time_signature.denominator);
  const double chart_twelfth = score.beat_ms() / 12.0;
  std::map<long long, std::vector<Slot>> charted_in;
  for (const DrumScoreEvent& e : score.events) {
    const double ms = static_cast<double>(e.timestamp_ms);
    const int place = snap_twelfths((ms - bar_one) / chart_twelfth);
    const int n = bar_of(place, chart_length);
    // Keys count from 1 to agree with the bar numbers found for the downbeats; hits before bar 1
    // get keys of 0 or less, which are never looked up.
    charted_in[n + 1].push_back({static_cast<int>(class_of(e)), place - n * chart_length});
    // Where the drums do not play: outside the truth's bars, or in a bar of rests.
    const int k = bar_of(snap_twelfths((ms - truth.downbeats_ms.front()) / truth_twelfth), truth_length);
    // This uses the truth's grid, not the chart's, and needs the played hits of all bars sorted in
    // already. The range tests must come first, as they guard the index.
    t.silent_hits += k < 0 || k >= bars || played_in[static_cast<std::size_t>(k)].empty();
  }
  t.silent_files = t.silent_hits > 0;
  for (int k = 0; k < bars; ++k) {
    const long long n = chart_bar[static_cast<std::size_t>(k)];
    // Without the right meter or a matching bar line the bar stays wrong, whatever its hits.
    if (!meter_right || n == 0) continue;
    std::vector<Slot> played = played_in[static_cast<std::size_t>(k)];
    const auto charted_at = charted_in.find(n);
    // A chart bar without hits has no entry and counts as empty, which equals a truth bar of
    // rests.
    std::vector<Slot> charted = charted_at == charted_in.end() ? std::vector<Slot>{} : charted_at->second;
    // Sorting makes the comparison independent of the order of hits while keeping duplicates, so a
    // hit charted twice makes the bar wrong.
    std::sort(played.begin(), played.end());
    std::sort(charted.begin(), charted.end());
    t.bars_right += played == charted;
  }
  return t;
}

}  // namespace groove_bench
