#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "base_core/numeric.hpp"
#include "float_order.hpp"
#include "onset_core/band_onsets.hpp"
#include "onset_core/classify.hpp"
#include "onset_core/drum_hits.hpp"
#include "onset_core/hit_model.hpp"
#include "onset_core/hit_net.hpp"
#include "onset_core/hit_velocity.hpp"
#include "onset_core/net_patch.hpp"
#include "percussion/cancel_poll.hpp"
#include "percussion/classify/net_classify.hpp"
#include "percussion/events/naming_net.hpp"

namespace onset_core {

namespace {

using score_core::DrumScoreEvent;

// A kick's low tail swells 60-130 ms after the beater: within 140 ms of a low-band onset a new one
// needs half its flux. Two kicks of a double-bass run are alike in strength and stay apart.
constexpr std::uint64_t kLowRetriggerMs = 140;
constexpr float kLowRetriggerRatio = 0.5f;
// A hat's or ride's flux peaks again 30-50 ms into its ring; 65 ms still parts sixteenths at 230 BPM.
constexpr std::uint64_t kHighGapMs = 65;
// Band onsets of one hit land up to 35 ms apart (the high band's attack trails the body's).
constexpr std::uint64_t kMergeFrames = 6;

// The hit net's pickers: lower thresholds over the local median and a lower floor under the
// series' peak, so soft hats under a loud backbeat and quiet kicks get a candidate; the net turns
// down the extra ones that are no hit. Of the 122,471 true hits of the recorded-kit corpus and the
// tuning soundfonts, the trees' pickers leave 0.7 % (hats 1.3 %) with no candidate within 50 ms
// from 129,653 candidates; these 0.3 % (hats 0.7 %) from 168,944. 0.9 and 0.7 left 0.4 % from
// 150,384; 0.65 and 0.35 0.2 % from 184,075.
constexpr float kNetPickerFactor = 0.8f;
constexpr float kNetPickerFloor = 0.5f;

// A pedal hat's chick sounds in the snare's band, and the net, naming an onset's pieces at once,
// sometimes names a snare on it. A snare it is unsure of, at a pedal hat's onset, that reads there
// no louder than this times what the buffer's pedal hats struck without a drum read in the
// snare's band (their median, with enough of them) is the chick. On the chart bench's jazz grooves
// (FluidR3, TimGM6mb, Csound) such snares read 0.7 to 1.4 times that level, a ride and a crash's
// ring included; snares struck with a pedal hat read 2.3 times and more.
constexpr float kChickLevelRatio = 1.5f;
constexpr float kChickUnsure = 0.9f;  // confidence; a snare named surely stays
constexpr std::size_t kMinLonePedalHats = 4;

// Removes the entries marked in `drop` from each of the vectors, which run alongside.
template <typename... Vectors>
void erase_marked(const std::vector<bool>& drop, Vectors&... vectors) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < drop.size(); ++i) {
    if (drop[i]) continue;
    ((vectors[kept] = vectors[i]), ...);
    ++kept;
  }
  (vectors.resize(kept), ...);
}

struct PieceRule {
  std::uint8_t id_note;
  std::uint64_t refractory_floor_ms;
};

constexpr PieceRule kPieceRules[10] = {
    {36, 52}, {38, 40}, {42, 32}, {46, 32}, {44, 32}, {51, 32}, {49, 90}, {45, 40}, {47, 40}, {50, 40},
};

struct Match {
  float strength = 0.0f;
  bool found = false;
};

// Strongest onset with a frame in lo..hi; the later one wins a tie.
Match best_in(std::span<const BandOnset> onsets, std::uint64_t lo, std::uint64_t hi) {
  auto it = std::lower_bound(onsets.begin(), onsets.end(), lo,
                             [](const BandOnset& o, std::uint64_t f) { return o.frame < f; });
  const BandOnset* best = nullptr;
  for (; it != onsets.end() && it->frame <= hi; ++it) {
    if (best == nullptr || it->value >= best->value) best = &*it;
  }
  return best ? Match{best->strength, true} : Match{};
}

bool has_onset_near(std::span<const BandOnset> onsets, std::uint64_t frame, std::uint64_t reach) {
  auto it = std::lower_bound(onsets.begin(), onsets.end(), frame >= reach ? frame - reach : 0,
                             [](const BandOnset& o, std::uint64_t f) { return o.frame < f; });
  return it != onsets.end() && it->frame <= frame + reach;
}

float pick_sorted(std::vector<float>& values, std::size_t index) {
  std::nth_element(values.begin(), values.begin() + index, values.end(), total_less);
  return values[index];
}

// A hat struck with a kick or snare, or under a room's wash, barely moves the high band's flux but
// lifts its level: the rise of the 2.8-16.5 kHz level over three frames (about 17 ms), in log terms
// so a soft hat counts as a loud one does. Frames below 2 % of the band's loud level (its 95th
// percentile) count as silent: noise there rises as steeply as a hat. So do frames below 0.002, a
// twentieth of a typical hat's level in a levelled buffer: near silence raised by the levelling
// gain is no hat.
std::vector<float> high_rises(std::span<const FrameFeatures> records, const base_core::CancelToken* cancel) {
  const std::size_t n = records.size();
  std::vector<float> level(n), rises(n, 0.0f);
  for (std::size_t i = 0; i < n; ++i) level[i] = records[i][field::E5] + records[i][field::E6];
  if (is_cancelled(cancel)) return rises;
  std::vector<float> sorted(level);
  const float loud = pick_sorted(sorted, std::min(n - 1, 95 * n / 100));
  const float floor = std::fmax(0.02f * loud, 0.002f);
  for (std::size_t i = 3; i < n; ++i) {
    if (cancelled_at(cancel, i)) break;
    if (!(level[i] > floor)) continue;
    rises[i] = std::fmax(std::log((level[i] + floor) / (level[i - 3] + floor)), 0.0f);
  }
  return rises;
}

}  // namespace

std::vector<OnsetCandidate> find_onset_candidates(std::span<const FrameFeatures> records, std::uint32_t rate,
                                                  const DrumHitOptions& options, float s, CandidatePicker picker) {
  std::vector<OnsetCandidate> candidates;
  const std::size_t n = records.size();
  if (n <= 2) return candidates;
  std::vector<float> low(n), mid(n), high(n);
  for (std::size_t i = 0; i < n; ++i) {
    low[i] = records[i][field::low_flux];
    mid[i] = records[i][field::mid_flux];
    high[i] = records[i][field::high_flux];
  }
  const bool for_net = picker == CandidatePicker::ForNet;
  const float m = (options.isolated_stem ? 0.86f : 1.0f) * (for_net ? kNetPickerFactor : 1.0f);
  const float delta_scale = for_net ? kNetPickerFloor : 1.0f;
  const std::uint64_t t = options.min_gap_ms;
  const base_core::CancelToken* cancel = options.cancel;
  const auto a = pick_band_onsets(low, rate, std::max<std::uint64_t>(t, 64), s, 1.05f * m, 0.14f * delta_scale,
                                  kLowRetriggerMs, kLowRetriggerRatio, cancel);
  const auto b =
      pick_band_onsets(mid, rate, std::max<std::uint64_t>(t, 46), s, 0.98f * m, 0.09f * delta_scale, 0, 0.0f, cancel);
  const auto c = pick_band_onsets(high, rate, std::max<std::uint64_t>(t, kHighGapMs), s, 0.94f * m,
                                  0.06f * delta_scale, 0, 0.0f, cancel);
  const auto d = pick_band_onsets(high_rises(records, cancel), rate, std::max<std::uint64_t>(t, kHighGapMs), s,
                                  0.94f * m, 0.06f * delta_scale, 0, 0.0f, cancel);
  if (a.empty() && b.empty() && c.empty() && d.empty()) return candidates;
  if (is_cancelled(cancel)) return candidates;

  std::vector<float> hat_values;
  std::vector<float> high_values;
  for (const BandOnset& o : c) {
    const FrameFeatures& r = records[o.frame];
    if (!has_onset_near(b, o.frame, 2)) hat_values.push_back(std::fmax(r[field::R6], r[field::dR6]));
    high_values.push_back(r[field::E5] + r[field::E6]);
  }
  const float hat_median = hat_values.empty() ? 0.0f : pick_sorted(hat_values, hat_values.size() / 2);
  const float high_p90 =
      high_values.empty() ? 0.02f
                          : pick_sorted(high_values, std::min(high_values.size() - 1, 9 * high_values.size() / 10));

  std::vector<std::uint64_t> frames;
  frames.reserve(a.size() + b.size() + c.size());
  for (const auto* list : {&a, &b, &c}) {
    for (const BandOnset& o : *list) frames.push_back(o.frame);
  }
  // The level rise only adds onsets the flux pickers missed.
  for (const BandOnset& o : d) {
    if (!has_onset_near(a, o.frame, kMergeFrames) && !has_onset_near(b, o.frame, kMergeFrames) &&
        !has_onset_near(c, o.frame, kMergeFrames)) {
      frames.push_back(o.frame);
    }
  }
  std::sort(frames.begin(), frames.end());
  frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
  for (std::size_t i = 0; i < frames.size(); ++i) {
    if (cancelled_at(cancel, i)) return {};
    const std::uint64_t f = frames[i];
    if (!candidates.empty() && f <= candidates.back().frame + kMergeFrames) continue;
    const Match lm = best_in(a, f == 0 ? 0 : f - 1, f + 4);
    const Match mm = best_in(b, f >= 2 ? f - 2 : 0, f + 2);
    const Match hm = best_in(c, f >= 2 ? f - 2 : 0, f + 2);
    candidates.push_back({f,
                          HitContext{lm.strength, mm.strength, hm.strength, hat_median, high_p90, lm.found, mm.found,
                                     hm.found},
                          {}});
  }
  fill_hit_features(records, candidates, rate, cancel);
  if (is_cancelled(cancel)) return {};
  return candidates;
}

std::vector<DrumScoreEvent> detect_percussion_events(std::span<const float> mono, std::span<const FrameFeatures> records,
                                                     std::uint32_t rate, const DrumHitOptions& options, float s,
                                                     std::uint64_t origin, const NetBands* given_bands) {
  std::vector<DrumScoreEvent> events;
  const HitNet* net = naming_net(options);
  const HitNet* kinds = kind_net(options);
  const HitNet* reads_patches = net ? net : kinds;
  const std::vector<OnsetCandidate> candidates =
      find_onset_candidates(records, rate, options, s, net ? CandidatePicker::ForNet : CandidatePicker::ForTrees);
  if (candidates.empty() || is_cancelled(options.cancel)) return events;
  const HitModel& model = options.hit_model ? *options.hit_model : fitted_hit_model();
  // The net reads the spectrum of the same frames as the records.
  const NetBands computed = reads_patches && !given_bands ? compute_net_bands(mono, rate, options.cancel) : NetBands{};
  if (is_cancelled(options.cancel)) return events;
  const NetBands& bands = given_bands ? *given_bands : computed;
  NetPatch patch;

  const HitLoudness loudness(mono, records, rate);

  // Velocities are settled once every hit is known: they are read against the whole buffer's hits.
  struct Found {
    std::uint64_t ms;
    std::uint64_t w;
    HitCandidate candidate;
  };
  std::vector<Found> found;
  std::vector<PieceLevel> levels;
  std::vector<StruckLevels> readings;
  std::optional<std::uint64_t> last_hit_ms[10];
  std::vector<float> lone_pedal_hats;  // their level in the snare's band
  std::vector<std::size_t> snares_on_pedal_hats;  // into found
  for (std::size_t c = 0; c < candidates.size(); ++c) {
    if (cancelled_at(options.cancel, c, 16)) return {};
    const OnsetCandidate& onset = candidates[c];
    const std::uint64_t w = onset.frame;
    const std::size_t next = c + 1 < candidates.size() ? candidates[c + 1].frame : SIZE_MAX;
    if (net) fill_net_patch(bands, w, patch);
    HitCandidates pieces = !net                                     ? classify_with_model(model, records, onset, s, rate)
                           : options.net_role == NetRole::WithTrees ? classify_with_net_and_trees(*net, patch, model, onset.features, s)
                                                                    : classify_with_net(*net, patch, s);
    if (kinds) {
      fill_net_patch(bands, w, patch);
      take_net_kinds(*kinds, patch, pieces);
    }
    const std::uint64_t ms = onset_time_ms(mono, w, rate, origin);
    const bool with_drum = std::any_of(pieces.view().begin(), pieces.view().end(),
                                       [](const HitCandidate& h) { return sounds_in_metals_band(h.piece); });
    const auto with = [&](DrumKitPiece piece) {
      return std::any_of(pieces.view().begin(), pieces.view().end(),
                         [&](const HitCandidate& h) { return h.piece == piece; });
    };
    const bool with_pedal_hat = net && with(DrumKitPiece::PedalHat);
    if (with_pedal_hat && !with_drum && !with(DrumKitPiece::Kick)) {
      lone_pedal_hats.push_back(loudness.measure(DrumKitPiece::Snare, w, next).level);
    }
    for (const HitCandidate& candidate : pieces.view()) {
      const auto index = static_cast<std::size_t>(candidate.piece);
      const std::uint64_t gap = std::max(options.min_gap_ms, kPieceRules[index].refractory_floor_ms);
      if (last_hit_ms[index] && base_core::saturating_sub(ms, *last_hit_ms[index]) < gap) continue;
      last_hit_ms[index] = ms;
      if (with_pedal_hat && candidate.piece == DrumKitPiece::Snare && candidate.confidence < kChickUnsure) {
        snares_on_pedal_hats.push_back(found.size());
      }
      found.push_back(Found{ms, w, candidate});
      readings.push_back({loudness.measure(candidate.piece, w, next), with_drum});
      levels.push_back(PieceLevel{candidate.piece, readings.back().levels.level});
    }
  }
  if (lone_pedal_hats.size() >= kMinLonePedalHats && !snares_on_pedal_hats.empty()) {
    const float chick = kChickLevelRatio * pick_sorted(lone_pedal_hats, lone_pedal_hats.size() / 2);
    std::vector<bool> drop(found.size(), false);
    for (const std::size_t i : snares_on_pedal_hats) drop[i] = levels[i].level <= chick;
    erase_marked(drop, found, readings, levels);
  }
  read_metals_past_snares(levels, readings);
  const float gain = velocity_gain(levels);
  const auto source = options.isolated_stem ? score_core::DrumEventSource::DrumStem : score_core::DrumEventSource::Audio;
  events.reserve(found.size());
  for (std::size_t i = 0; i < found.size(); ++i) {
    if (cancelled_at(options.cancel, i, 64)) return {};
    const Found& f = found[i];
    const DrumKitPiece piece = f.candidate.piece;
    const std::uint8_t velocity = velocity_of(levels[i].level * gain);
    events.push_back(DrumScoreEvent::create(
        "detected-" + std::to_string(f.ms) + "-" + std::to_string(kPieceRules[static_cast<std::size_t>(piece)].id_note),
        f.ms, estimate_hit_duration(piece, records, f.w, rate), piece,
        detected_articulation(piece, velocity, records, f.w, rate), velocity,
        base_core::clamp_propagating_nan(f.candidate.confidence, 0.22f, 0.98f), source));
  }
  std::stable_sort(events.begin(), events.end(), [](const DrumScoreEvent& x, const DrumScoreEvent& y) {
    if (x.timestamp_ms != y.timestamp_ms) return x.timestamp_ms < y.timestamp_ms;
    return x.piece < y.piece;
  });
  mark_accents(events);
  return events;
}

}  // namespace onset_core
