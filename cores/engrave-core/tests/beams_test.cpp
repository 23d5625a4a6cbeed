/*
 * Checks where drum hits land across a measure and how the hits played by the hands are joined
 * under beams. Pairs of milliseconds and piece become events, the events become placements, and
 * compute_beams turns placements into spans while it updates the beamed flag and stem end of the
 * heads it joins. Placements point back at the events, so a test keeps its events in a local
 * variable for as long as it reads the placements.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engrave_core/beams.hpp"

using namespace engrave_core;
using score_core::DrumKitPiece;
using score_core::DrumScoreEvent;

namespace {

struct Hit {
  std::uint64_t ms;
  DrumKitPiece piece;
};

std::vector<DrumScoreEvent> events_of(const std::vector<Hit>& hits) {
  std::vector<DrumScoreEvent> out;
  for (std::size_t i = 0; i < hits.size(); ++i) {
    DrumScoreEvent e;
    e.id = "e" + std::to_string(i);
    e.timestamp_ms = hits[i].ms;
    e.piece = hits[i].piece;
    out.push_back(e);
  }
  return out;
}

// Places the hits in a 2000 ms measure at 120 BPM (beat 500 ms) over `width` points and beams them.
std::vector<BeamSpan> beam(const std::vector<DrumScoreEvent>& events, std::vector<NoteheadPlacement>& placements,
                           float width = 455.0f) {
  std::vector<const DrumScoreEvent*> window;
  for (const auto& e : events) window.push_back(&e);
  // A head's x is the left edge plus its share of the measure times the width: a hit at 250 ms
  // lands at 96 + 0.125 * 455 = 152.875.
  placements = collect_notehead_positions(window, 0.0, 2000.0, 96.0f, width, 686.0f);
  return compute_beams(placements, 0.0, 500.0);
}

}  // namespace

TEST(Beaming, GroupsHandsByQuarterBeat) {
  constexpr auto H = DrumKitPiece::ClosedHat;
  struct Case {
    const char* name;
    std::vector<Hit> hits;
    float width;
    std::vector<std::uint8_t> counts;  // one per expected beam
  };
  // Gaps count as shares of the 500 ms beat: 0.5 and the triplet's 0.33 expect one beam, 0.25
  // expects two, and the uneven case with 0.2 and exactly 0.3 still expects two. Hits 4 ms apart
  // stand 4 / 2000 * 455 = 0.91 points apart, too close for a beam.
  const Case cases[] = {
      {"two eighths", {{0, H}, {250, H}}, 455.0f, {1}},
      {"four sixteenths", {{0, H}, {125, H}, {250, H}, {375, H}}, 455.0f, {2}},
      {"eighth triplets", {{0, H}, {167, H}, {333, H}}, 455.0f, {1}},
      {"uneven gap at most 0.3 beat", {{0, H}, {100, H}, {250, H}}, 455.0f, {2}},
      {"one onset, two pieces", {{0, H}, {0, DrumKitPiece::Snare}}, 455.0f, {}},
      {"feet only", {{0, DrumKitPiece::Kick}, {250, DrumKitPiece::PedalHat}}, 455.0f, {}},
      {"never across the beat line", {{499, H}, {500, H}}, 455.0f, {}},
      {"closer than 2 points", {{0, H}, {4, H}}, 455.0f, {}},
      {"two beats beamed apart", {{0, H}, {250, H}, {500, H}, {625, H}, {750, H}}, 455.0f, {1, 2}},
  };
  for (const Case& c : cases) {
    auto events = events_of(c.hits);
    std::vector<NoteheadPlacement> placements;
    const auto spans = beam(events, placements, c.width);
    std::vector<std::uint8_t> counts;
    for (const auto& s : spans) counts.push_back(s.count);
    EXPECT_EQ(counts, c.counts) << c.name;
    // Without a beam, stems must keep the ends they got at placement: 27 points below the head for
    // a stem down, 29 above it for a stem up.
    if (spans.empty()) {
      for (const auto& p : placements) {
        EXPECT_FALSE(p.beamed) << c.name;
        EXPECT_FLOAT_EQ(p.stem_end, p.stem_down ? p.y - 27.0f : p.y + 29.0f) << c.name;
      }
    }
  }
}

TEST(Beaming, BeamHangsAboveHighestHeadAndTakesEveryMemberOfTheBeat) {
  auto events = events_of({{0, DrumKitPiece::Snare}, {0, DrumKitPiece::Crash}, {250, DrumKitPiece::ClosedHat},
                           {250, DrumKitPiece::Kick}});
  std::vector<NoteheadPlacement> placements;
  const auto spans = beam(events, placements);
  ASSERT_EQ(spans.size(), 1u);
  // The crash is the highest head at 732, so the beam lies at 763. The 4 points added to both x
  // values are the offset of an upward stem from its head's position.
  const float crash_y = 686.0f + 46.0f;
  EXPECT_FLOAT_EQ(spans[0].y, crash_y + 31.0f);
  EXPECT_FLOAT_EQ(spans[0].x1, 96.0f + 4.0f);
  EXPECT_FLOAT_EQ(spans[0].x2, 96.0f + 0.125f * 455.0f + 4.0f);
  for (const auto& p : placements) {
    // The kick shares its onset with a beamed hi-hat but keeps its own downward stem. The snare's
    // stem is stretched to 763, the same end as the crash's.
    EXPECT_EQ(p.beamed, !p.stem_down) << p.event->id;
    EXPECT_FLOAT_EQ(p.stem_end, p.stem_down ? p.y - 27.0f : crash_y + 31.0f) << p.event->id;
  }
}

TEST(NoteheadPlacement, PositionsAndWindowBounds) {
  auto events = events_of({{0, DrumKitPiece::Kick}, {1000, DrumKitPiece::MidTom}, {1999, DrumKitPiece::PedalHat},
                           {2000, DrumKitPiece::Snare}});
  const auto window = pdf::collect_events_in_window(events, 0.0, 2000.0);
  ASSERT_EQ(window.size(), 3u);  // the hit at the end time belongs to the next measure
  // A measure whose start lies after a hit clamps it to the left edge.
  const auto placements = collect_notehead_positions(window, 0.0, 2000.0, 100.0f, 400.0f, 300.0f);
  EXPECT_FLOAT_EQ(placements[0].x, 100.0f);
  EXPECT_FLOAT_EQ(placements[0].y, 304.0f);
  EXPECT_TRUE(placements[0].stem_down);
  EXPECT_FLOAT_EQ(placements[1].x, 300.0f);
  EXPECT_FLOAT_EQ(placements[1].y, 322.0f);
  EXPECT_FALSE(placements[1].stem_down);
  EXPECT_FLOAT_EQ(placements[1].stem_end, 351.0f);
  EXPECT_FLOAT_EQ(placements[2].y, 292.0f);
  EXPECT_FLOAT_EQ(placements[2].stem_end, 265.0f);
  // The third argument is a duration, so this measure ends at -4000 ms and the hit at 1999 lies
  // past it. Its share is held just below 1, which keeps the head left of the right edge at 500.
  const auto late = collect_notehead_positions(window, -5000.0, 1000.0, 100.0f, 400.0f, 300.0f);
  EXPECT_FLOAT_EQ(late[2].x, 100.0f + 0.999999f * 400.0f);
  const auto early = collect_notehead_positions(window, 5000.0, 1000.0, 100.0f, 400.0f, 300.0f);
  EXPECT_FLOAT_EQ(early[2].x, 100.0f);
}
