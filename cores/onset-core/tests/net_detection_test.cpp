/*
 * Runs drum detection on synthetic buffers built from fixed seeds and checks who decides what was
 * struck: the net, the fitted trees or both together. Some tests load tables with chosen outputs,
 * so the expected pieces follow from comparing logits with decisions; others repeat the signal,
 * candidate and patch steps themselves and match events to them by onset time. The net's outputs
 * are read as six class logits, then three hat kinds (6 to 8: closed, pedal, open), then three tom
 * kinds (9 to 11: high, mid, low). The options hold the net by raw pointer, so a loaded net has to
 * stay alive through the detection call.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <vector>

#include "net_tables.hpp"
#include "onset_core/band_onsets.hpp"
#include "onset_core/drum_hits.hpp"
#include "onset_core/hit_model.hpp"
#include "onset_core/hit_net.hpp"
#include "onset_core/net_patch.hpp"
#include "tolvane_testing/fixtures.hpp"

namespace {

using namespace onset_core;
using score_core::DrumScoreEvent;

constexpr std::uint32_t kRate = 44100;

// Four seconds of eighth notes: a low thump on every beat and a bright burst on every eighth.
std::vector<float> groove() {
  std::vector<float> x(kRate * 4, 0.0f);
  // The seed runs on from note to note, so the bursts differ from one another but every run gets
  // the same samples.
  std::uint32_t seed = 3;
  for (std::size_t n = 0; n < 16; ++n) {
    // Notes start at 50 ms and come every 11025 samples, 250 ms apart. The last starts at 167580
    // and its 6000 samples end at 173580, inside the 176400 of the buffer.
    const std::size_t start = 2205 + n * kRate / 4;
    for (std::size_t i = 0; i < 6000 && start + i < x.size(); ++i) {
      seed = seed * 1664525u + 1013904223u;
      // The top 24 bits of the seed divided by 2^23, less one, give noise from -1 up to just under
      // 1.
      const float noise = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
      const float t = static_cast<float>(i) / kRate;
      // The burst falls by a factor of e every 400 samples, about 9 ms, while the thump takes 120
      // ms. Each eighth is thus a sharp bright onset, and only the even ones carry low energy.
      float v = 0.3f * noise * std::exp(-static_cast<float>(i) / 400.0f);
      if (n % 2 == 0) v += 0.8f * std::sin(2.0f * 3.14159265f * 60.0f * t) * std::exp(-t / 0.12f);
      x[start + i] += v;
    }
  }
  return x;
}

// Runs detection with the net in the Pieces role, or with the trees when use_trees is set; net may
// be null. A failed detection is recorded by EXPECT, since ASSERT cannot be used in a function
// that returns a value, and the caller then gets an empty list.
std::vector<DrumScoreEvent> detect(const std::vector<float>& x, const HitNet* net, bool use_trees = false) {
  DrumHitOptions options;
  options.hit_net = net;
  options.net_role = NetRole::Pieces;
  options.use_trees = use_trees;
  const auto r = detect_drum_hits_mono(x, kRate, options);
  EXPECT_TRUE(r) << (r ? "" : r.error().message);
  return r ? r->events : std::vector<DrumScoreEvent>{};
}

// Groups events that share a millisecond. The set drops repeats, so two events of one piece at one
// time look like one here.
std::map<std::uint64_t, std::set<DrumKitPiece>> pieces_by_time(const std::vector<DrumScoreEvent>& events) {
  std::map<std::uint64_t, std::set<DrumKitPiece>> by_time;
  for (const auto& e : events) by_time[e.timestamp_ms].insert(e.piece);
  return by_time;
}

// The net's output that names a piece: kick, snare, hat, ride, crash, tom.
std::size_t net_class_of(DrumKitPiece piece) {
  switch (piece) {
    case DrumKitPiece::Kick: return 0;
    case DrumKitPiece::Snare: return 1;
    case DrumKitPiece::Ride: return 3;
    case DrumKitPiece::Crash: return 4;
    case DrumKitPiece::HighTom:
    case DrumKitPiece::MidTom:
    case DrumKitPiece::LowTom: return 5;
    // The three hat kinds share class 2, and any piece not listed above lands there too.
    default: return 2;
  }
}

// Each case fixes the net's outputs and decisions, so the same pieces are expected at every onset
// of the groove, whatever the audio there sounds like.
TEST(HitNetDetection, NamesWhatItsDecisionsSay) {
  using P = DrumKitPiece;
  struct Case {
    const char* name;
    NetOutputs bias;
    std::array<float, kNetClassCount> decisions;
    std::set<P> pieces;  // at every onset; none at all when empty
  };
  // With the logits used here, from 0 to 3, a decision of -5 lets a class fire every time and one
  // of 5 never does.
  constexpr float kOn = -5.0f, kOff = 5.0f;
  // A class fires when its logit is above its decision, and the largest of its kind outputs then
  // names the hat or tom. In "open hat", 2 beats 1.5 and the kinds 0, 0, 1 pick open. In "all
  // fire", ride, crash and tom pass at 0.5 as well, but rank below kick, snare and hat and are cut
  // by the limit of three.
  const Case cases[] = {
      // Kick 3, snare 2, hat 1 (pedal), the rest 0; three at most, strongest first.
      {"all fire",
       {3, 2, 1, 0.5f, 0.5f, 0.5f, 0, 1, 0, 0, 0, 0},
       {kOn, kOn, kOn, kOn, kOn, kOn},
       {P::Kick, P::Snare, P::PedalHat}},
      {"none fire", {3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {kOff, kOff, kOff, kOff, kOff, kOff}, {}},
      {"open hat", {0, 0, 2, 0, 0, 0, 0, 0, 1, 0, 0, 0}, {kOff, kOff, 1.5f, kOff, kOff, kOff}, {P::OpenHat}},
      {"closed hat and ride",
       {0, 0, 2, 2, 0, 0, 1, 0, 0, 0, 0, 0},
       {kOff, kOff, 1.5f, 1.5f, kOff, kOff},
       {P::ClosedHat, P::Ride}},
      {"high tom", {0, 0, 0, 0, 0, 1, 0, 0, 0, 2, 1, 0}, {kOff, kOff, kOff, kOff, kOff, 0.5f}, {P::HighTom}},
      {"low tom and crash",
       {0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 2},
       {kOff, kOff, kOff, kOff, 0.5f, 0.5f},
       {P::Crash, P::LowTom}},
  };
  const auto x = groove();
  for (const Case& c : cases) {
    const auto net = load_hit_net(net_tables::constant_table(c.bias, c.decisions));
    ASSERT_TRUE(net) << c.name << ": " << net.error().message;
    const auto events = detect(x, &*net);
    if (c.pieces.empty()) {
      EXPECT_TRUE(events.empty()) << c.name << ": " << events.size() << " events";
      // The checks below expect onsets, so a case in which nothing may fire ends here.
      continue;
    }
    const auto by_time = pieces_by_time(events);
    // Every eighth note is found, with just the pieces the net names.
    EXPECT_GE(by_time.size(), 16u) << c.name;
    for (const auto& [ms, pieces] : by_time) EXPECT_EQ(pieces, c.pieces) << c.name << " at " << ms << " ms";
    // Confidence is the sigmoid of the piece's logit (within the events' 0.22..0.98).
    for (const auto& e : events) {
      const std::size_t cls = net_class_of(e.piece);
      // A kick logit of 3 gives 1 / (1 + e^-3), about 0.953, and a hat logit of 1 about 0.731. The
      // decision plays no part in the confidence, only in whether the piece sounds.
      const float want = std::clamp(1.0f / (1.0f + std::exp(-c.bias[cls])), 0.22f, 0.98f);
      EXPECT_NEAR(e.confidence, want, 1e-4f) << c.name;
    }
  }
}

// The detection signal, candidates and patches computed here the way detection does; what the
// net decides on each, keyed by its time.
std::map<std::uint64_t, std::set<DrumKitPiece>> net_decisions(const std::vector<float>& x, const HitNet& net) {
  const std::vector<float> signal = detection_signal(x);
  const auto records = compute_frame_records(signal, kRate);
  // The picker has to be the net's: the trees' picker can offer fewer onsets, and events at the
  // others would then find no entry in the map.
  const auto candidates = find_onset_candidates(*records, kRate, {}, 0.62f, CandidatePicker::ForNet);
  const NetBands bands = compute_net_bands(signal, kRate);
  std::map<std::uint64_t, std::set<DrumKitPiece>> by_time;
  NetPatch patch;
  for (const auto& c : candidates) {
    fill_net_patch(bands, c.frame, patch);
    const NetOutputs out = net.run(patch);
    // The key is made with the same lead that detection uses, because the caller looks events up
    // by exact millisecond. The entry is created even when no class fires, so an onset without
    // pieces is present with an empty set.
    auto& pieces = by_time[onset_time_ms(signal, c.frame, kRate, kDetectionLead)];
    for (std::size_t k = 0; k < kNetClassCount; ++k) {
      // Strictly above: a logit equal to its decision does not fire, and neither does a NaN.
      if (!(out[k] > net.decisions()[k])) continue;
      constexpr DrumKitPiece kClass[] = {DrumKitPiece::Kick, DrumKitPiece::Snare, DrumKitPiece::ClosedHat,
                                         DrumKitPiece::Ride, DrumKitPiece::Crash, DrumKitPiece::HighTom};
      DrumKitPiece piece = kClass[k];
      if (k == 2) {
        // Outputs 6 to 8 only rank the hat kinds against each other and have no decision of their
        // own. On a tie max_element keeps the first, so equal values give a closed hat, and for
        // the toms below a high one.
        const auto kind = std::max_element(out.begin() + 6, out.begin() + 9) - (out.begin() + 6);
        piece = kind == 0 ? DrumKitPiece::ClosedHat : kind == 1 ? DrumKitPiece::PedalHat : DrumKitPiece::OpenHat;
      } else if (k == 5) {
        const auto kind = std::max_element(out.begin() + 9, out.begin() + 12) - (out.begin() + 9);
        piece = kind == 0 ? DrumKitPiece::HighTom : kind == 1 ? DrumKitPiece::MidTom : DrumKitPiece::LowTom;
      }
      pieces.insert(piece);
    }
  }
  return by_time;
}

TEST(HitNetDetection, PiecesComeFromTheNetOfTheFixtureTable) {
  const auto table = tolvane_testing::source_dir() / "cores/onset-core/tests/data/hit_net_random.table";
  const auto net = load_hit_net(tolvane_testing::read_bytes(table));
  ASSERT_TRUE(net) << net.error().message;
  const auto x = groove();
  const auto want = net_decisions(x, *net);
  const auto events = detect(x, &*net);
  // Without this the loop below would pass on an empty list.
  ASSERT_FALSE(events.empty());
  // Each event is a piece the net named at that onset (at most three of them are kept, and a
  // piece struck again too soon is dropped, so not every named piece need be an event).
  for (const auto& e : events) {
    const auto at = want.find(e.timestamp_ms);
    ASSERT_NE(at, want.end()) << e.timestamp_ms;
    EXPECT_TRUE(at->second.count(e.piece)) << e.timestamp_ms << " ms piece " << int(e.piece);
  }
}

// The trees' own result is the baseline. A net that fires on everything is the hard case for
// use_trees, since its pieces would show at once if it were consulted.
TEST(HitNetDetection, TheTreesNameTheHitsWhenAskedOrWithoutANet) {
  const auto x = groove();
  const auto all_fire = load_hit_net(net_tables::all_fire_table());
  ASSERT_TRUE(all_fire);
  const auto trees = detect(x, nullptr, true);
  ASSERT_FALSE(trees.empty());
  // The lambda returns nothing, so ASSERT may be used in it; a size mismatch leaves only the
  // lambda, before the loop could index past the shorter list.
  const auto compare = [&](const std::vector<DrumScoreEvent>& events, const char* what) {
    ASSERT_EQ(events.size(), trees.size()) << what;
    for (std::size_t i = 0; i < events.size(); ++i) {
      EXPECT_EQ(events[i].timestamp_ms, trees[i].timestamp_ms) << what << " " << i;
      EXPECT_EQ(events[i].piece, trees[i].piece) << what << " " << i;
      EXPECT_EQ(events[i].velocity, trees[i].velocity) << what << " " << i;
    }
  };
  compare(detect(x, &*all_fire, true), "a net given with use_trees");
  // A null net is expected to mean the trees only when the build carries no net of its own, so
  // otherwise this comparison is left out.
  if (built_in_hit_net() == nullptr) compare(detect(x, nullptr), "no net built in");
}

using score_core::is_hat;
using score_core::is_tom;

TEST(HitNetDetection, WithKindsOnlyTheTreesNameThePiecesAndTheNetTheirHatAndTomKinds) {
  using P = DrumKitPiece;
  struct Case {
    const char* name;
    NetOutputs bias;  // the class logits say nothing fires: only the kinds may count
    P hat, tom;
  };
  const Case cases[] = {
      {"open, low", {0, 0, 0, 0, 0, 0, 0, 1, 3, 0, 1, 2}, P::OpenHat, P::LowTom},
      {"pedal, high", {0, 0, 0, 0, 0, 0, 1, 3, 0, 2, 1, 0}, P::PedalHat, P::HighTom},
      {"closed, mid", {0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 2, 1}, P::ClosedHat, P::MidTom},
  };
  // A tom roll over the groove's hats, so the trees name both.
  auto x = groove();
  for (std::size_t n = 0; n < 4; ++n) {
    // Strokes fall 125 ms apart from about 2.06 s, at 170, 145, 120 and 95 Hz. The first and third
    // come 12.5 ms after a burst of the groove, the others between two bursts.
    const std::size_t start = kRate * 2 + n * kRate / 8 + kRate / 16;
    for (std::size_t i = 0; i < 9000 && start + i < x.size(); ++i) {
      const float t = static_cast<float>(i) / kRate;
      x[start + i] += 0.7f * std::sin(2.0f * 3.14159265f * (170.0f - 25.0f * n) * t) * std::exp(-t / 0.18f);
    }
  }
  const auto trees = detect(x, nullptr, true);
  // Both families must occur in the baseline, or the kinds given by the net would never be put to
  // the test.
  ASSERT_TRUE(std::any_of(trees.begin(), trees.end(), [](const DrumScoreEvent& e) { return is_hat(e.piece); }));
  ASSERT_TRUE(std::any_of(trees.begin(), trees.end(), [](const DrumScoreEvent& e) { return is_tom(e.piece); }));
  for (const Case& c : cases) {
    // Every class logit is 0 against a decision of 5, so a net that also had a say in the pieces
    // would remove them all and the size check below would fail.
    const auto net = load_hit_net(net_tables::constant_table(c.bias, {5, 5, 5, 5, 5, 5}));
    ASSERT_TRUE(net) << c.name;
    DrumHitOptions options;
    options.hit_net = &*net;
    options.net_role = NetRole::Kinds;
    const auto r = detect_drum_hits_mono(x, kRate, options);
    ASSERT_TRUE(r) << c.name;
    const auto& events = r->events;
    ASSERT_EQ(events.size(), trees.size()) << c.name;
    for (std::size_t i = 0; i < events.size(); ++i) {
      // Only the kind within a family may change; a kick or snare keeps the trees' name. Events
      // are matched by index, so count, order and times must equal the baseline's.
      const P want = is_hat(trees[i].piece) ? c.hat : is_tom(trees[i].piece) ? c.tom : trees[i].piece;
      EXPECT_EQ(events[i].timestamp_ms, trees[i].timestamp_ms) << c.name << " " << i;
      EXPECT_EQ(events[i].piece, want) << c.name << " at " << events[i].timestamp_ms << " ms";
    }
  }
}

TEST(HitNetDetection, WithTreesAPieceSoundsWhereTheNetsMarginAndTheTreesLogOddsAddUpAboveZero) {
  using P = DrumKitPiece;
  const auto x = groove();
  // The trees' classes at each of the net's candidates, as they alone would call them.
  const std::vector<float> signal = detection_signal(x);
  const auto records = compute_frame_records(signal, kRate);
  std::map<std::uint64_t, std::set<std::size_t>> trees_by_time;
  for (const auto& c : find_onset_candidates(*records, kRate, {}, 0.62f, CandidatePicker::ForNet)) {
    // The trees are asked at the net's candidates rather than their own picker's, since that is
    // where the two are added up in this role.
    const auto margins = hit_class_margins(fitted_hit_model(), c.features);
    auto& classes = trees_by_time[onset_time_ms(signal, c.frame, kRate, kDetectionLead)];
    // A margin above 0 means the trees alone would call the class. With a net margin of 0 the sum
    // has the same sign, so these sets bound what the neutral net may yield.
    for (std::size_t k = 0; k < kNetClassCount; ++k) {
      if (margins[k] > 0.0f) classes.insert(k);
    }
  }
  const auto detect_with = [&](const NetOutputs& bias, float decision) {
    const auto net = load_hit_net(net_tables::constant_table(bias, {decision, decision, decision, decision, decision, decision}));
    EXPECT_TRUE(net);
    DrumHitOptions options;
    options.hit_net = &*net;
    options.net_role = NetRole::WithTrees;
    const auto r = detect_drum_hits_mono(x, kRate, options);
    EXPECT_TRUE(r);
    return r->events;
  };
  // A net with no opinion (margin 0) leaves the trees to decide, and gives its kinds.
  const auto neutral = detect_with({0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1}, 0.0f);
  ASSERT_FALSE(neutral.empty());
  for (const auto& e : neutral) {
    const auto at = trees_by_time.find(e.timestamp_ms);
    ASSERT_NE(at, trees_by_time.end()) << e.timestamp_ms;
    EXPECT_TRUE(at->second.count(net_class_of(e.piece))) << e.timestamp_ms << " ms piece " << int(e.piece);
    EXPECT_TRUE(!is_hat(e.piece) || e.piece == P::OpenHat) << e.timestamp_ms;
    EXPECT_TRUE(!is_tom(e.piece) || e.piece == P::LowTom) << e.timestamp_ms;
  }
  // A net sure of a kick and of nothing else outvotes the trees.
  const auto sure = detect_with({60, -60, -60, -60, -60, -60, 0, 0, 0, 0, 0, 0}, 0.0f);
  EXPECT_GE(sure.size(), 16u);
  for (const auto& e : sure) EXPECT_EQ(e.piece, P::Kick) << e.timestamp_ms;
}

// Loud kicks and snares on the beats with soft hats on every eighth between them, `hat` their peak
// against the drums' 0.8.
std::vector<float> soft_hats_under_a_backbeat(float hat) {
  std::vector<float> x(kRate * 6, 0.0f);
  std::uint32_t seed = 9;
  float previous = 0.0f;
  for (std::size_t n = 0; n < 48; ++n) {
    const std::size_t start = 4410 + n * kRate / 8;
    // Each stroke lasts 8000 samples, longer than the 5512 to the next, so strokes overlap and are
    // summed. The last two would run past the end of the buffer without the bound.
    for (std::size_t i = 0; i < 8000 && start + i < x.size(); ++i) {
      seed = seed * 1664525u + 1013904223u;
      const float noise = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
      const float bright = noise - previous;  // differenced: mostly above 5 kHz
      previous = noise;
      const float t = static_cast<float>(i) / kRate;
      float v = 0.0f;
      if (n % 2 == 1) v += hat * bright * std::exp(-t / 0.02f);
      if (n % 4 == 0) v += 0.8f * std::sin(2.0f * 3.14159265f * 58.0f * t) * std::exp(-t / 0.15f);
      if (n % 4 == 2) {
        v += 0.5f * noise * std::exp(-t / 0.08f) + 0.3f * std::sin(2.0f * 3.14159265f * 190.0f * t) * std::exp(-t / 0.1f);
      }
      x[start + i] += v;
    }
  }
  return x;
}

// How many of the off-beat hats have a candidate within 50 ms.
std::size_t hats_offered(const std::vector<float>& x, CandidatePicker picker) {
  const std::vector<float> signal = detection_signal(x);
  const auto records = compute_frame_records(signal, kRate);
  std::vector<std::uint64_t> times;
  for (const auto& c : find_onset_candidates(*records, kRate, {}, 0.62f, picker)) {
    times.push_back(onset_time_ms(signal, c.frame, kRate, kDetectionLead));
  }
  std::size_t offered = 0;
  for (std::size_t n = 1; n < 48; n += 2) {
    const double ms = (4410.0 + n * kRate / 8.0) / kRate * 1000.0;
    // ms is a double, so t is converted before the subtraction and a candidate earlier than the
    // hat gives a negative difference instead of wrapping round.
    offered += std::any_of(times.begin(), times.end(), [&](std::uint64_t t) { return std::fabs(t - ms) <= 50.0; });
  }
  return offered;
}

TEST(HitNetPickers, OfferSoftHatsTheTreesPickersPass) {
  // Hats 44 and 32 dB under the drums: the trees' pickers pass over half of them or more.
  for (float hat : {0.005f, 0.02f}) {
    const auto x = soft_hats_under_a_backbeat(hat);
    const std::size_t trees = hats_offered(x, CandidatePicker::ForTrees);
    // The net's picker must find at least four more of the 24 hats, so the test also fails if the
    // trees' picker comes to offer more than 20.
    EXPECT_GE(hats_offered(x, CandidatePicker::ForNet), trees + 4) << hat;
  }
  // Loud ones both offer.
  const auto x = soft_hats_under_a_backbeat(0.3f);
  EXPECT_EQ(hats_offered(x, CandidatePicker::ForTrees), 24u);
  EXPECT_EQ(hats_offered(x, CandidatePicker::ForNet), 24u);
}

}  // namespace
