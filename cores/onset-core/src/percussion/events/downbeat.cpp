#include <algorithm>
#include <cmath>
#include <vector>

#include "onset_core/drum_hits.hpp"

namespace onset_core {

namespace {

using score_core::DrumArticulation;
using score_core::DrumKitPiece;

enum class Role : std::uint8_t { Kick, Snare, Crash, Other };

Role role_of(const score_core::DrumScoreEvent& e) {
  if (e.piece == DrumKitPiece::Kick) return Role::Kick;
  if (e.piece == DrumKitPiece::Snare && e.articulation != DrumArticulation::Ghost) return Role::Snare;
  if (e.piece == DrumKitPiece::Crash) return Role::Crash;
  return Role::Other;
}

// Where a bar's strong hits fall, in quarter beats from its downbeat: the kick on 1 (and less
// on 3), the snare's backbeat (never on 1), a crash on 1. Only how a bar is laid out, not any one
// groove: the hits of the whole take vote.
struct Mark {
  Role role;
  double at;
  double weight;
};
constexpr Mark kCommonTime[] = {{Role::Kick, 0.0, 3.0},  {Role::Kick, 2.0, 1.0},   {Role::Snare, 1.0, 2.5},
                                {Role::Snare, 3.0, 2.5}, {Role::Snare, 0.0, -2.0}, {Role::Snare, 2.0, -1.0},
                                {Role::Crash, 0.0, 3.0}};
constexpr Mark kWaltz[] = {{Role::Kick, 0.0, 3.0},
                           {Role::Snare, 1.0, 1.5},
                           {Role::Snare, 2.0, 1.5},
                           {Role::Snare, 0.0, -2.0},
                           {Role::Crash, 0.0, 3.0}};
constexpr Mark kSixEight[] = {
    {Role::Kick, 0.0, 3.0}, {Role::Snare, 1.5, 3.0}, {Role::Snare, 0.0, -2.0}, {Role::Crash, 0.0, 3.0}};
constexpr Mark kOtherMeters[] = {{Role::Kick, 0.0, 3.0}, {Role::Snare, 0.0, -2.0}, {Role::Crash, 0.0, 3.0}};

// Every onset also pulls the beats onto itself: on a beat more than between beats, and on a
// sixteenth or a triplet more than anywhere else, so the grid lies on the hits and not a
// sixteenth beside them.
constexpr double kOnBeat = 0.4;
constexpr double kOnPlace = 0.3;
constexpr double kPlaces[] = {0.0, 0.25, 1.0 / 3.0, 0.5, 2.0 / 3.0, 0.75, 1.0};
// The drums' first kick or crash most often falls on 1 (after a pickup fill, or an intro another
// instrument plays): that settles bars whose pattern reads the same from 1 and from 3 (a kick on
// both), and nothing else.
constexpr double kFirstStroke = 4.0;
// How far a hit may lie from a place and still count on it (in beats, and at least in ms: a
// played stroke wanders by 15 ms or so whatever the tempo). Generous: the phase search only
// needs the hits to pull, not to tell a sixteenth from a triplet.
constexpr double kReachBeats = 0.06;
constexpr double kReachMs = 25.0;
// Hits of one stroke (the limbs together) are one onset.
constexpr double kChordMs = 30.0;
// The line through the hits may move the tempo read before by this much (relative), no more.
constexpr double kMaxAdjustment = 0.005;

struct Hit {
  double beats;  // from the first hit, in quarter beats
  Role role;
  DrumKitPiece piece;
  bool onset;    // the first hit of its stroke
};

double circular(double d, double period) {
  d = std::fmod(std::fabs(d), period);
  return std::fmin(d, period - d);
}

double kernel(double d, double reach) { return std::fmax(0.0, 1.0 - std::fabs(d) / reach); }

struct Layout {
  std::span<const Mark> marks;
  double bar = 4.0;         // quarter beats
  double beat_unit = 1.0;   // the grid onsets are pulled to, in quarter beats
};

Layout layout_of(score_core::TimeSignature meter) {
  const double bar = score_core::TimeSignature::quarter_beats_per_measure(meter.numerator, meter.denominator);
  if (meter.numerator == 4 && meter.denominator == 4) return {kCommonTime, bar, 1.0};
  if (meter.numerator == 3 && meter.denominator == 4) return {kWaltz, bar, 1.0};
  if (meter.numerator == 6 && meter.denominator == 8) return {kSixEight, bar, 0.5};
  return {kOtherMeters, bar, meter.denominator >= 8 ? 0.5 : 1.0};
}

// How well bars starting `phase` quarter beats after the first hit fit the hits.
double bar_fit(std::span<const Hit> hits, const Layout& layout, double phase, double reach, std::size_t first_stroke) {
  double score = 0.0;
  for (std::size_t i = 0; i < hits.size(); ++i) {
    const Hit& h = hits[i];
    double r = std::fmod(h.beats - phase, layout.bar);
    if (r < 0.0) r += layout.bar;
    if (h.onset) {
      score += kOnBeat * kernel(circular(r, layout.beat_unit), reach);
      const double within = r - std::floor(r);
      double place = 1.0;
      for (double p : kPlaces) place = std::fmin(place, std::fabs(within - p));
      score += kOnPlace * kernel(place, reach);
    }
    for (const Mark& m : layout.marks) {
      if (m.role == h.role) score += m.weight * kernel(circular(r - m.at, layout.bar), reach);
    }
    if (i == first_stroke) score += kFirstStroke * kernel(circular(r, layout.bar), reach);
  }
  return score;
}

// The take's hits in time order, in quarter beats from the first, each marked where a stroke
// (the limbs together) begins; `first_stroke` is the first kick or crash.
struct Take {
  std::vector<Hit> hits;
  double first_ms = 0.0;
  std::size_t first_stroke = SIZE_MAX;
};

Take take_of(std::span<const score_core::DrumScoreEvent> events, double beat_ms) {
  Take take;
  std::vector<std::size_t> order(events.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return events[a].timestamp_ms < events[b].timestamp_ms; });
  take.first_ms = static_cast<double>(events[order.front()].timestamp_ms);
  double stroke = -1e300;
  for (std::size_t i : order) {
    const double t = static_cast<double>(events[i].timestamp_ms);
    const bool onset = t - stroke > kChordMs;
    if (onset) stroke = t;
    const Role role = role_of(events[i]);
    if (take.first_stroke == SIZE_MAX && (role == Role::Kick || role == Role::Crash)) take.first_stroke = take.hits.size();
    take.hits.push_back({(t - take.first_ms) / beat_ms, role, events[i].piece, onset});
  }
  return take;
}

// The bars' phase, in quarter beats after the first hit, that fits the hits best.
double best_bar_phase(const Take& take, const Layout& layout, double reach, double beat_ms) {
  // A step well inside the reach finds the best phase within a fraction of it.
  const double step = std::fmin(reach / 8.0, 2.0 / beat_ms);
  double best_phase = 0.0;
  double best = -1e300;
  for (double phase = 0.0; phase < layout.bar; phase += step) {
    const double fit = bar_fit(take.hits, layout, phase, reach, take.first_stroke);
    if (fit > best) {
      best = fit;
      best_phase = phase;
    }
  }
  return best_phase;
}

struct BeatLine {
  double beat_ms;
  double origin_ms;  // where a downbeat falls
};

// The line through the strokes on their places counted from the downbeat at `phase` gives the
// beat's exact length and phase; strokes off every place (fills of another subdivision, false
// onsets) stay out. The detector times a kind of stroke (by the lowest piece in it) a few ms early
// or late alike, and some kinds more steadily than others (a hat alone reads earlier, and looser,
// than one struck with the kick): each kind keeps its own offset from the line and counts by how
// steadily it lies on it, and the kick strokes, the ones a bar line is read from, place it (else
// the snare's, else the most).
BeatLine fit_beat_line(const Take& take, double phase, double reach, double beat_ms) {
  struct Point {
    double x;  // beats from the downbeat
    double y;  // ms
    std::size_t kind;
  };
  std::vector<Point> points;
  const auto& hits = take.hits;
  for (std::size_t i = 0; i < hits.size(); ++i) {
    if (!hits[i].onset) continue;
    DrumKitPiece lowest = hits[i].piece;
    for (std::size_t j = i + 1; j < hits.size() && !hits[j].onset; ++j) lowest = std::min(lowest, hits[j].piece);
    const double r = hits[i].beats - phase;
    const double whole = std::floor(r);
    double place = 0.0;
    double distance = 1.0;
    for (double p : kPlaces) {
      if (std::fabs(r - whole - p) < distance) {
        distance = std::fabs(r - whole - p);
        place = p;
      }
    }
    if (distance <= reach) points.push_back({whole + place, take.first_ms + hits[i].beats * beat_ms, static_cast<std::size_t>(lowest)});
  }
  constexpr std::size_t kKinds = 10;
  double weight[kKinds];
  std::fill(std::begin(weight), std::end(weight), 1.0);
  double mean_x[kKinds] = {}, mean_y[kKinds] = {}, count[kKinds] = {};
  double beat = beat_ms;
  for (int pass = 0; pass < 2; ++pass) {
    double sx[kKinds] = {}, sy[kKinds] = {};
    std::fill(std::begin(count), std::end(count), 0.0);
    for (const Point& p : points) {
      count[p.kind] += 1.0;
      sx[p.kind] += p.x;
      sy[p.kind] += p.y;
    }
    for (std::size_t k = 0; k < kKinds; ++k) {
      mean_x[k] = count[k] > 0.0 ? sx[k] / count[k] : 0.0;
      mean_y[k] = count[k] > 0.0 ? sy[k] / count[k] : 0.0;
    }
    double sxx = 0.0, sxy = 0.0;
    for (const Point& p : points) {
      const double dx = p.x - mean_x[p.kind];
      sxx += weight[p.kind] * dx * dx;
      sxy += weight[p.kind] * dx * (p.y - mean_y[p.kind]);
    }
    // Only a fine adjustment: the tempo was read already.
    if (points.size() >= 4 && sxx > 0.0 && std::fabs(sxy / sxx / beat_ms - 1.0) <= kMaxAdjustment) beat = sxy / sxx;
    // How steadily each kind lies on that line weighs it in the second pass (1 ms is as close as
    // the detector times anything).
    double squares[kKinds] = {};
    for (const Point& p : points) {
      const double e = p.y - mean_y[p.kind] - beat * (p.x - mean_x[p.kind]);
      squares[p.kind] += e * e;
    }
    for (std::size_t k = 0; k < kKinds; ++k) {
      weight[k] = count[k] > 1.0 ? 1.0 / std::fmax(squares[k] / (count[k] - 1.0), 1.0) : 0.0;
    }
  }
  std::size_t placing = static_cast<std::size_t>(DrumKitPiece::Kick);
  if (count[placing] < 2.0) placing = static_cast<std::size_t>(DrumKitPiece::Snare);
  for (std::size_t k = 0; k < kKinds; ++k) {
    if (count[placing] < 2.0 && count[k] > count[placing]) placing = k;
  }
  if (count[placing] == 0.0) return {beat, take.first_ms + phase * beat_ms};
  return {beat, mean_y[placing] - beat * mean_x[placing]};
}

}  // namespace

BarGrid find_bar_grid(std::span<const score_core::DrumScoreEvent> events, float bpm, score_core::TimeSignature meter) {
  BarGrid out;
  if (!(bpm > 0.0f) || !std::isfinite(bpm) || events.empty()) return out;
  const double beat_ms = 60000.0 / static_cast<double>(bpm);
  if (!meter.is_valid()) meter = {4, 4};
  const Layout layout = layout_of(meter);
  const Take take = take_of(events, beat_ms);
  const double reach = std::fmax(kReachBeats, kReachMs / beat_ms);
  const double phase = best_bar_phase(take, layout, reach, beat_ms);
  const BeatLine line = fit_beat_line(take, phase, reach, beat_ms);
  out.beat_ms = line.beat_ms;
  // Bar 1 is the first downbeat at or after the first hit: a hit a little early on it belongs
  // to it, and earlier hits are a pickup.
  const double bar_ms = layout.bar * line.beat_ms;
  const double lead = line.beat_ms / 8.0;
  const double k = std::ceil((take.first_ms - lead - line.origin_ms) / bar_ms);
  out.bar_one_ms = std::fmax(line.origin_ms + k * bar_ms, 0.0);
  return out;
}

}  // namespace onset_core
