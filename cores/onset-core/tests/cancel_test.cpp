/*
 * Checks that cancellation reaches each listed step of drum hit detection, from frame records to
 * the whole run. A synthetic groove is analysed once without a token, and those records and hits
 * feed the later steps, so each step meets the token on its own rather than through an input
 * already cut short. Every step is reduced to a count of what it found. The count must be above
 * zero with no token and with a live one, and zero with a token cancelled before the call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "net_tables.hpp"
#include "onset_core/band_onsets.hpp"
#include "onset_core/drum_hits.hpp"
#include "onset_core/hit_model.hpp"
#include "onset_core/net_patch.hpp"

namespace {

using namespace onset_core;

// Four seconds of eighth notes: a low thump on every beat and a bright burst on every eighth.
std::vector<float> groove() {
  constexpr std::uint32_t rate = 44100;
  std::vector<float> x(rate * 4, 0.0f);
  std::uint32_t seed = 3;
  // Strokes fall 11025 samples (250 ms) apart from 50 ms on, and even n, the beats, add the 60 Hz
  // thump: 120 BPM. A stroke lasts 6000 samples, so none overlaps the next.
  for (std::size_t n = 0; n < 16; ++n) {
    const std::size_t start = 2205 + n * rate / 4;
    for (std::size_t i = 0; i < 6000 && start + i < x.size(); ++i) {
      // Unsigned wraparound keeps the sequence the same on every run; the top 24 bits divided by
      // 2^23, less 1, give noise in [-1, 1).
      seed = seed * 1664525u + 1013904223u;
      const float noise = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
      const float t = static_cast<float>(i) / rate;
      float v = 0.3f * noise * std::exp(-static_cast<float>(i) / 400.0f);
      if (n % 2 == 0) v += 0.8f * std::sin(2.0f * 3.14159265f * 60.0f * t) * std::exp(-t / 0.12f);
      x[start + i] += v;
    }
  }
  return x;
}

// Each step of detection, run with the token given; what it found (0 when it stopped).
TEST(Cancel, EveryStepOfDetectionStopsOnACancelledToken) {
  const auto x = groove();
  const auto records = compute_frame_records(x, 44100);
  ASSERT_TRUE(records);
  const auto hits = detect_drum_hits_mono(x, 44100, {});
  ASSERT_TRUE(hits);
  const auto all_fire = load_hit_net(net_tables::all_fire_table());
  ASSERT_TRUE(all_fire);
  struct Step {
    const char* name;
    std::function<std::size_t(const base_core::CancelToken*)> found;
  };
  const Step steps[] = {
      {"frame records", [&](auto* cancel) { return compute_frame_records(x, 44100, cancel).value_or(std::vector<FrameFeatures>{}).size(); }},
      {"band picker",
       [&](auto* cancel) {
         std::vector<float> flux;
         for (const auto& r : *records) flux.push_back(r[field::high_flux]);
         return pick_band_onsets(flux, 44100, 65, 0.62f, 0.94f, 0.06f, 0, 0.0f, cancel).size();
       }},
      {"onset candidates",
       [&](auto* cancel) {
         DrumHitOptions options;
         options.cancel = cancel;
         return find_onset_candidates(*records, 44100, options, 0.62f).size();
       }},
      {"hit features",
       [&](auto* cancel) {
         auto candidates = find_onset_candidates(*records, 44100, {}, 0.62f);
         // The candidates come without the token, so only the filling can stop. The -1 marks
         // features not yet written; a cancelled fill must leave it in every candidate.
         for (auto& c : candidates) c.features.fill(-1.0f);
         fill_hit_features(*records, candidates, 44100, cancel);
         std::size_t filled = 0;
         for (const auto& c : candidates) filled += c.features[0] != -1.0f;
         return filled;
       }},
      {"events",
       [&](auto* cancel) {
         DrumHitOptions options;
         options.cancel = cancel;
         return detect_percussion_events(x, *records, 44100, options, 0.62f).size();
       }},
      {"net bands", [&](auto* cancel) { return compute_net_bands(x, 44100, cancel).frames; }},
      {"events named by a net",
       [&](auto* cancel) {
         DrumHitOptions options;
         options.cancel = cancel;
         // The options hold a plain pointer, so the net must outlive the call.
         options.hit_net = &*all_fire;
         options.net_role = NetRole::Pieces;
         return detect_percussion_events(x, *records, 44100, options, 0.62f).size();
       }},
      {"hit intervals",
       [&](auto* cancel) { return static_cast<std::size_t>(score_hit_intervals(hits->events, cancel).confident); }},
      {"whole detection",
       [&](auto* cancel) {
         DrumHitOptions options;
         options.cancel = cancel;
         const auto r = detect_drum_hits_mono(x, 44100, options);
         if (!r) {
           EXPECT_EQ(r.error().message, kOnsetCancelledText);
         }
         return r ? r->events.size() : 0;
       }},
  };
  base_core::CancelToken live;
  base_core::CancelToken cancelled;
  cancelled.cancel();
  for (const Step& step : steps) {
    // Without these two checks, a step that finds nothing in the groove would pass the cancelled
    // case too.
    EXPECT_GT(step.found(nullptr), 0u) << step.name;
    EXPECT_GT(step.found(&live), 0u) << step.name;
    EXPECT_EQ(step.found(&cancelled), 0u) << step.name;
  }
}

}  // namespace
