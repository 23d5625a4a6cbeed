#include "onset_core/beat_decoder.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "base_core/numeric.hpp"
#include "onset_core/tempo_range.hpp"

namespace onset_core {

namespace {

// Each beat adds the log-odds of its frame being a beat (and, on bar position 0, of being a
// downbeat) to the path's score: the likelihood ratio of the path against no beats at all, so a
// path at twice the tempo pays for every off-beat it claims and one at half the tempo loses every
// beat it leaves out. Probabilities are kept this far from 0 and 1.
constexpr float kProbabilityFloor = 1e-3f;
// Frames that peak below this are no beat candidates; a beat the path puts where no candidate
// is (a skipped beat) costs what a frame at this level would.
constexpr float kCandidateFloor = 0.05f;
// The drummers play to a click: one period for the recording, each beat within 3 % of it. Played
// timing and a peak's place between frames move a beat by a frame or two whatever the tempo (at
// fast tempi more than the drift), and cost nothing: a cost on every beat's timing would favour
// the slower of two tempi, which has fewer beats to pay it. Beyond that, up to this much at the
// edge.
constexpr double kDrift = 0.03;
constexpr double kTimingFrames = 3.0;
constexpr double kFreeFrames = 1.5;
constexpr double kDriftCost = 1.0;
// The periods tried step by this share of their tolerance: log-spaced where the drift rules, a
// fixed number of frames at fast tempi.
constexpr double kPeriodStepShare = 2.0 / 3.0;
// A path may skip up to this many beats between two candidates, or start afresh (bar position
// free) after a longer gap at this extra cost.
constexpr std::size_t kMaxSkip = 4;
constexpr double kRestartCost = 3.0;
// Skipped beats cost nothing outside the stretches where frames at this level lie within two
// seconds of each other (silence, a break, before the first beat and after the last): no period
// is told from another there.
constexpr float kActiveLevel = 0.2f;
constexpr double kActiveReachSeconds = 1.0;
// Fewer peaks than this that the net believes are beats are no tempo, and a path needs two of
// them: it may leave out a weak one at either end of a short fill.
constexpr std::size_t kMinBeats = 3;
constexpr std::size_t kMinPathBeats = 2;
// A peak over this is one the net believes: a beat between two frames peaks well under the
// net's own height on either.
constexpr float kBelieved = 0.35f;
// A hit this much of a beat early on bar 1 is played on it.
constexpr double kLeadBeats = 0.125;

// How far a beat may lie from the one a period before it, in frames.
double tolerance_of(double period) { return std::fmax(kDrift * period, kTimingFrames); }

double log_odds(float p) {
  const double q = std::clamp(static_cast<double>(std::isfinite(p) ? p : 0.0f), static_cast<double>(kProbabilityFloor),
                              1.0 - static_cast<double>(kProbabilityFloor));
  return std::log(q / (1.0 - q));
}
const double kMissCost = -log_odds(kCandidateFloor);

struct Meter {
  std::uint8_t beats;  // notated beats a bar
  score_core::TimeSignature signature;
  double quarters_per_beat;
};
constexpr std::array<Meter, 3> kMeters{{{4, {4, 4}, 1.0}, {3, {3, 4}, 1.0}, {2, {6, 8}, 1.5}}};
constexpr std::size_t kFourFour = 0;
constexpr std::size_t kThreeFour = 1;
constexpr std::size_t kSixEight = 2;

struct Candidate {
  double frame;  // where the peak lies, between frames
  double beat;   // log-odds of a beat there
  double down;   // log-odds of a downbeat there
  bool believed;
  double active_before = 0.0;  // active frames before it
};

float at(std::span<const float> v, std::size_t i) { return i < v.size() && std::isfinite(v[i]) ? v[i] : 0.0f; }

struct Frames {
  std::vector<Candidate> candidates;
  std::vector<double> active;  // active[t]: active frames before frame t (t = 0..frames)
  std::size_t frames = 0;
};

Frames read_frames(const BeatActivations& a) {
  Frames out;
  out.frames = std::max(a.beat.size(), a.downbeat.size());
  const std::size_t n = out.frames;
  // A beat is where either output peaks: a downbeat is a beat too.
  std::vector<float> p(n);
  for (std::size_t t = 0; t < n; ++t) p[t] = std::max(at(a.beat, t), at(a.downbeat, t));
  for (std::size_t t = 0; t < n; ++t) {
    const float left = t > 0 ? p[t - 1] : 0.0f;
    const float right = t + 1 < n ? p[t + 1] : 0.0f;
    if (p[t] < kCandidateFloor || p[t] < left || p[t] <= right) continue;
    // The peak's place between frames, from the parabola through it and its neighbours.
    const double curve = static_cast<double>(left) - 2.0 * p[t] + right;
    const double shift = curve < 0.0 ? std::clamp(0.5 * (left - right) / curve, -0.5, 0.5) : 0.0;
    float down = at(a.downbeat, t);
    for (std::size_t u = t > 2 ? t - 2 : 0; u <= std::min(t + 2, n - 1); ++u) down = std::max(down, at(a.downbeat, u));
    out.candidates.push_back({static_cast<double>(t) + shift, log_odds(p[t]), log_odds(down), p[t] > kBelieved});
  }
  // Frames between loud peaks no further apart than twice the reach are active; before the
// first and after the last nothing is, so a short fill pays for no beats beyond its ends.
  const auto reach = static_cast<std::size_t>(std::lround(kActiveReachSeconds * a.frames_per_second));
  out.active.assign(n + 1, 0.0);
  std::size_t loud = std::numeric_limits<std::size_t>::max();
  std::vector<std::size_t> next_loud(n, std::numeric_limits<std::size_t>::max());
  for (std::size_t t = n; t-- > 0;) {
    if (p[t] >= kActiveLevel) loud = t;
    next_loud[t] = loud;
  }
  loud = std::numeric_limits<std::size_t>::max();
  for (std::size_t t = 0; t < n; ++t) {
    if (p[t] >= kActiveLevel) loud = t;
    const bool before = loud != std::numeric_limits<std::size_t>::max() && t - loud <= reach;
    const bool after = next_loud[t] != std::numeric_limits<std::size_t>::max() && next_loud[t] - t <= reach;
    out.active[t + 1] = out.active[t] + ((before && after) ? 1.0 : 0.0);
  }
  for (Candidate& c : out.candidates) {
    const double x = std::clamp(c.frame, 0.0, static_cast<double>(n));
    const auto whole = std::min(static_cast<std::size_t>(x), n - 1);
    c.active_before = out.active[whole] + (x - static_cast<double>(whole)) * (out.active[whole + 1] - out.active[whole]);
  }
  return out;
}

struct Path {
  double score = -std::numeric_limits<double>::infinity();
  double period = 0.0;  // frames
  std::vector<std::pair<std::size_t, std::uint8_t>> beats;  // candidate, bar position
};

constexpr std::array<std::size_t, kMeters.size()> kSlotOf{0, 4, 7};  // a candidate's first state per meter
constexpr std::size_t kSlots = 9;

// The working arrays of one call, reused from one period to the next: per candidate, one state
// per meter and bar position.
struct Work {
  std::vector<double> score;
  std::vector<std::int64_t> back;  // candidate * kSlots + slot before, -1 at the start
};

// The best path at one period for each meter in `meters` (a bit per meter); each replaces its
// meter's `best` when it scores higher. The meters share the period's transitions.
void decode_period(const Frames& f, double period, unsigned meters, Work& w, std::array<Path, kMeters.size()>& best) {
  constexpr double kNone = -std::numeric_limits<double>::infinity();
  const std::size_t n = f.candidates.size();
  w.score.assign(n * kSlots, kNone);
  w.back.assign(n * kSlots, -1);
  const double tolerance = tolerance_of(period);
  const double reach = kMaxSkip * (period + tolerance);
  std::array<std::pair<std::size_t, std::size_t>, kMaxSkip> window{};
  const double per_beat = 1.0 / period;
  const auto uses = [meters](std::size_t m) { return (meters >> m & 1u) != 0; };
  // Per meter, the best path ending before the last reach, for a fresh start after a long gap.
  std::size_t pool_next = 0;
  std::array<double, kMeters.size()> pool;
  std::array<std::int64_t, kMeters.size()> pool_from;
  pool.fill(kNone);
  pool_from.fill(-1);
  for (std::size_t i = 0; i < n; ++i) {
    const Candidate& c = f.candidates[i];
    double* score = &w.score[i * kSlots];
    std::int64_t* back = &w.back[i * kSlots];
    for (; pool_next < i && f.candidates[pool_next].frame < c.frame - reach; ++pool_next) {
      const double credit = kMissCost * f.candidates[pool_next].active_before * per_beat;
      for (std::size_t s = 0; s < kSlots; ++s) {
        const std::size_t m = s >= kSlotOf[2] ? 2 : s >= kSlotOf[1] ? 1 : 0;
        const double v = w.score[pool_next * kSlots + s] + credit;
        if (v > pool[m]) {
          pool[m] = v;
          pool_from[m] = static_cast<std::int64_t>(pool_next * kSlots + s);
        }
      }
    }
    const double start = -kMissCost * std::fmax(c.active_before * per_beat - 1.0, 0.0);
    for (std::size_t m = 0; m < kMeters.size(); ++m) {
      if (!uses(m)) continue;
      const double restart = pool[m] - kMissCost * c.active_before * per_beat - kRestartCost;
      for (std::size_t k = 0; k < kMeters[m].beats; ++k) {
        score[kSlotOf[m] + k] = std::fmax(start, restart);
        back[kSlotOf[m] + k] = restart > start ? pool_from[m] : -1;
      }
    }
    // A beat `steps` beats on lies within `steps` tolerances of `steps` periods; the windows
    // move on with the candidates, so each is found by stepping its two ends forward.
    for (std::size_t steps = 1; steps <= kMaxSkip; ++steps) {
      const double beats = static_cast<double>(steps);
      auto& [lo, hi] = window[steps - 1];
      while (lo < i && f.candidates[lo].frame < c.frame - beats * (period + tolerance)) ++lo;
      hi = std::max(hi, lo);
      while (hi < i && f.candidates[hi].frame <= c.frame - beats * (period - tolerance)) ++hi;
      for (std::size_t j = lo; j < hi; ++j) {
        const Candidate& b = f.candidates[j];
        const double gap = c.frame - b.frame;
        const double off = std::fmax(std::fabs(gap / beats - period) - kFreeFrames, 0.0) / (tolerance - kFreeFrames);
        const double active_share = (c.active_before - b.active_before) / gap;
        const double cost = kDriftCost * off * off + kMissCost * (beats - 1.0) * active_share;
        const double* from = &w.score[j * kSlots];
        for (std::size_t m = 0; m < kMeters.size(); ++m) {
          if (!uses(m)) continue;
          const std::size_t bar = kMeters[m].beats;
          for (std::size_t k = 0; k < bar; ++k) {
            const std::size_t before = kSlotOf[m] + (k + bar - steps % bar) % bar;
            const double v = from[before] - cost;
            if (v > score[kSlotOf[m] + k]) {
              score[kSlotOf[m] + k] = v;
              back[kSlotOf[m] + k] = static_cast<std::int64_t>(j * kSlots + before);
            }
          }
        }
      }
    }
    for (std::size_t m = 0; m < kMeters.size(); ++m) {
      if (uses(m)) score[kSlotOf[m]] += c.down;
    }
    for (std::size_t s = 0; s < kSlots; ++s) score[s] += c.beat;
  }
  const double a_end = f.active[f.frames];
  for (std::size_t m = 0; m < kMeters.size(); ++m) {
    if (!uses(m)) continue;
    double total = kNone;
    std::int64_t end = -1;
    for (std::size_t i = 0; i < n; ++i) {
      const double tail = -kMissCost * std::fmax((a_end - f.candidates[i].active_before) * per_beat - 1.0, 0.0);
      for (std::size_t k = 0; k < kMeters[m].beats; ++k) {
        const double v = w.score[i * kSlots + kSlotOf[m] + k] + tail;
        if (v > total) {
          total = v;
          end = static_cast<std::int64_t>(i * kSlots + kSlotOf[m] + k);
        }
      }
    }
    Path& path = best[m];
    if (end < 0 || !(total > path.score)) continue;
    path.score = total;
    path.period = period;
    path.beats.clear();
    for (std::int64_t s = end; s >= 0; s = w.back[static_cast<std::size_t>(s)]) {
      const auto slot = static_cast<std::size_t>(s) % kSlots;
      path.beats.emplace_back(static_cast<std::size_t>(s) / kSlots, static_cast<std::uint8_t>(slot - kSlotOf[m]));
    }
    std::reverse(path.beats.begin(), path.beats.end());
  }
}

// Whether the hits between the path's beats sit on thirds of them rather than on halves and
// quarters; with none between, the activations' reading stands.
bool divides_in_thirds(std::span<const score_core::DrumScoreEvent> hits, const std::vector<double>& beat_ms) {
  if (beat_ms.size() < 2) return true;
  constexpr double kNear = 0.06;  // of a beat
  std::size_t thirds = 0;
  std::size_t halves = 0;
  for (const auto& h : hits) {
    const double t = static_cast<double>(h.timestamp_ms);
    const auto next = std::upper_bound(beat_ms.begin(), beat_ms.end(), t);
    if (next == beat_ms.begin() || next == beat_ms.end()) continue;
    const double r = (t - *(next - 1)) / (*next - *(next - 1));
    const auto near = [&](double place) { return std::fabs(r - place) < kNear; };
    if (near(1.0 / 3.0) || near(2.0 / 3.0)) ++thirds;
    else if (near(0.25) || near(0.5) || near(0.75)) ++halves;
  }
  return thirds >= halves;
}

}  // namespace

BeatDecoding decode_beats(const BeatActivations& activations, std::span<const score_core::DrumScoreEvent> hits) {
  BeatDecoding out;
  const double fps = static_cast<double>(activations.frames_per_second);
  if (!(fps > 0.0) || !std::isfinite(fps)) return out;
  const Frames f = read_frames(activations);
  const auto believed = static_cast<std::size_t>(
      std::count_if(f.candidates.begin(), f.candidates.end(), [](const Candidate& c) { return c.believed; }));
  if (believed < kMinBeats) return out;

  // One grid of periods from the fastest beat of any meter to the slowest; each meter reads the
  // periods its beats may take.
  std::array<double, kMeters.size()> shortest, longest;
  for (std::size_t m = 0; m < kMeters.size(); ++m) {
    shortest[m] = 60.0 * fps * kMeters[m].quarters_per_beat / static_cast<double>(kTempoRange.max_bpm);
    longest[m] = 60.0 * fps * kMeters[m].quarters_per_beat / static_cast<double>(kTempoRange.min_bpm);
  }
  Work work;
  std::array<Path, kMeters.size()> best;
  const double from = *std::min_element(shortest.begin(), shortest.end());
  const double to = *std::max_element(longest.begin(), longest.end()) * (1.0 + 1e-9);
  for (double period = from; period <= to; period += kPeriodStepShare * tolerance_of(period)) {
    unsigned meters = 0;
    for (std::size_t m = 0; m < kMeters.size(); ++m) {
      if (period >= shortest[m] * (1.0 - 1e-9) && period <= longest[m] * (1.0 + 1e-9)) meters |= 1u << m;
    }
    decode_period(f, period, meters, work, best);
  }
  std::size_t chosen = 0;
  for (std::size_t m = 1; m < best.size(); ++m) {
    if (best[m].score > best[chosen].score) chosen = m;
  }
  const auto times_of = [&](const Path& p) {
    std::vector<double> ms;
    for (const auto& b : p.beats) ms.push_back(f.candidates[b.first].frame / fps * 1000.0);
    return ms;
  };
  // Two beats a bar are 6/8 only when the beat divides in three: else the bar of four or three.
  if (chosen == kSixEight && !hits.empty() && !divides_in_thirds(hits, times_of(best[chosen]))) {
    chosen = best[kThreeFour].score > best[kFourFour].score ? kThreeFour : kFourFour;
  }
  const Path& path = best[chosen];
  const std::size_t kept = static_cast<std::size_t>(std::count_if(
      path.beats.begin(), path.beats.end(), [&](const auto& b) { return f.candidates[b.first].believed; }));
  if (kept < kMinPathBeats) return out;

  // The period is the slope of the beats against their count, the beats the path skipped
  // counted; a gap the path started afresh after is counted by no period, so each stretch
  // between such gaps keeps its own offset and they share the slope.
  const std::vector<double> ms = times_of(path);
  const double period_ms = path.period / fps * 1000.0;
  std::vector<double> index(ms.size(), 0.0);
  std::vector<std::size_t> stretch(ms.size(), 0);
  for (std::size_t i = 1; i < ms.size(); ++i) {
    const double steps = std::fmax(std::round((ms[i] - ms[i - 1]) / period_ms), 1.0);
    const bool fresh = steps > kMaxSkip;
    index[i] = fresh ? 0.0 : index[i - 1] + steps;
    stretch[i] = stretch[i - 1] + (fresh ? 1 : 0);
  }
  std::vector<double> mean_x(stretch.back() + 1, 0.0), mean_y(stretch.back() + 1, 0.0), count(stretch.back() + 1, 0.0);
  for (std::size_t i = 0; i < ms.size(); ++i) {
    mean_x[stretch[i]] += index[i];
    mean_y[stretch[i]] += ms[i];
    count[stretch[i]] += 1.0;
  }
  for (std::size_t k = 0; k < count.size(); ++k) {
    mean_x[k] /= count[k];
    mean_y[k] /= count[k];
  }
  double sxx = 0.0, sxy = 0.0;
  for (std::size_t i = 0; i < ms.size(); ++i) {
    const double dx = index[i] - mean_x[stretch[i]];
    sxx += dx * dx;
    sxy += dx * (ms[i] - mean_y[stretch[i]]);
  }
  const double beat_ms = sxx > 0.0 && sxy > 0.0 ? sxy / sxx : period_ms;
  const Meter& meter = kMeters[chosen];
  out.tempo_detected = true;
  out.beat_ms = beat_ms;
  out.tempo_bpm = static_cast<float>(60000.0 / beat_ms * meter.quarters_per_beat);
  out.time_signature = meter.signature;
  for (std::size_t i = 0; i < ms.size(); ++i) out.beats.push_back({ms[i], path.beats[i].second});

  // Bar 1: the first decoded downbeat at or after the first hit, a bar's steps back from the
  // first decoded one where the hits start earlier.
  const double bar_ms = beat_ms * meter.beats;
  double first_down = ms.front() + static_cast<double>((meter.beats - path.beats.front().second) % meter.beats) * beat_ms;
  for (std::size_t i = 0; i < ms.size(); ++i) {
    if (path.beats[i].second == 0) {
      first_down = ms[i];
      break;
    }
  }
  double bar_one = first_down;
  if (!hits.empty()) {
    const auto first = std::min_element(hits.begin(), hits.end(), [](const auto& a, const auto& b) {
      return a.timestamp_ms < b.timestamp_ms;
    });
    const double from = static_cast<double>(first->timestamp_ms) - kLeadBeats * beat_ms;
    if (from < first_down) {
      bar_one = first_down - std::floor((first_down - from) / bar_ms) * bar_ms;
    } else {
      bar_one = first_down + std::ceil((from - first_down) / bar_ms) * bar_ms;
      for (std::size_t i = 0; i < ms.size(); ++i) {
        if (path.beats[i].second == 0 && ms[i] >= from) {
          bar_one = ms[i];
          break;
        }
      }
    }
  }
  out.bar_one_ms = base_core::round_saturating<std::uint64_t>(std::fmax(bar_one, 0.0));
  return out;
}

}  // namespace onset_core
