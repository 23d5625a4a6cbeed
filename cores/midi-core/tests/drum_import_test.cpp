#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "midi_core/drum_import.hpp"
#include "smf_bytes.hpp"

namespace {

using namespace midi_test;
using score_core::DrumArticulation;
using score_core::DrumKitPiece;

score_core::DrumScore import(const Bytes& bytes) {
  auto score = midi_core::midi_to_drum_score(bytes, "Groove");
  EXPECT_TRUE(score) << (score ? "" : midi_core::to_string(score.error()));
  return score ? *score : score_core::DrumScore{};
}

TEST(MidiImport, NoteEndsFollowTheNoteRules) {
  // At 120 BPM and 480 ticks per beat one tick is 1.0417 ms.
  const Bytes bytes = file(0, 480, {cat({
                                        {0x00, 0x99, 38, 100},        // snare on at 0
                                        {0x60, 0x99, 38, 0},          // zero-velocity on ends it at 96 ticks
                                        {0x00, 0x99, 42, 80},         // hat on at 96
                                        {0x60, 0x99, 42, 70},         // re-strike ends the first hat at 192
                                        {0x00, 0x99, 36, 0},          // stray zero-velocity on: nothing open
                                        {0x83, 0x60, 0xFF, 0x01, 0x00},  // last event at tick 672
                                        kEnd,
                                    })});
  const auto score = import(bytes);
  ASSERT_EQ(score.events.size(), 3u);
  EXPECT_EQ(score.events[0].duration_ms, 100u);
  EXPECT_EQ(score.events[1].timestamp_ms, 100u);
  EXPECT_EQ(score.events[1].duration_ms, 100u);
  EXPECT_EQ(score.events[2].timestamp_ms, 200u);
  EXPECT_EQ(score.events[2].duration_ms, 500u);  // still sounding at the track's last tick
  EXPECT_EQ(score.events[2].velocity, 70);
}

TEST(MidiImport, KeysMapToPiecesAndArticulations) {
  struct Case {
    std::uint8_t key, velocity;
    DrumKitPiece piece;
    DrumArticulation articulation;
  };
  const Case cases[] = {
      {35, 100, DrumKitPiece::Kick, DrumArticulation::Normal},     {37, 30, DrumKitPiece::Snare, DrumArticulation::Rimshot},
      {40, 45, DrumKitPiece::Snare, DrumArticulation::Ghost},      {38, 46, DrumKitPiece::Snare, DrumArticulation::Normal},
      {38, 112, DrumKitPiece::Snare, DrumArticulation::Accent},    {43, 90, DrumKitPiece::LowTom, DrumArticulation::Normal},
      {44, 90, DrumKitPiece::PedalHat, DrumArticulation::Normal},  {48, 90, DrumKitPiece::HighTom, DrumArticulation::Normal},
      {53, 20, DrumKitPiece::Ride, DrumArticulation::Bell},        {57, 127, DrumKitPiece::Crash, DrumArticulation::Accent},
      {59, 90, DrumKitPiece::Ride, DrumArticulation::Normal},      {47, 90, DrumKitPiece::MidTom, DrumArticulation::Normal},
  };
  for (const Case& c : cases) {
    const auto score = import(file(0, 480, {cat({{0x00, 0x99, c.key, c.velocity, 0x10, 0x89, c.key, 0}, kEnd})}));
    ASSERT_EQ(score.events.size(), 1u) << int(c.key);
    EXPECT_EQ(score.events[0].piece, c.piece) << int(c.key);
    EXPECT_EQ(score.events[0].articulation, c.articulation) << int(c.key);
  }
  for (std::uint8_t key : {34, 39, 52, 54, 56, 58, 60}) EXPECT_FALSE(midi_core::gm_note_to_piece(key)) << int(key);
}

TEST(MidiImport, DrumChannelWinsAndSkippedKeysKeepTheirIndex) {
  const Bytes bytes = file(1, 480, {cat({{0x00, 0x90, 36, 100, 0x10, 0x80, 36, 0}, kEnd}),
                                    cat({{0x00, 0x99, 39, 100, 0x00, 0x99, 42, 90, 0x10, 0x89, 39, 0, 0x00, 0x89, 42, 0},
                                         kEnd})});
  const auto score = import(bytes);
  ASSERT_EQ(score.events.size(), 1u);
  EXPECT_EQ(score.events[0].id, "midi-1-1");  // the clap at key 39 is note 0 of track 1
  EXPECT_EQ(score.events[0].source, score_core::DrumEventSource::Midi);
  EXPECT_FLOAT_EQ(score.events[0].confidence, 1.0f);

  // Without a drum channel every track is read.
  const auto melodic = import(file(0, 480, {cat({{0x00, 0x90, 36, 100, 0x00, 0x90, 38, 90, 0x10, 0x80, 36, 0, 0x00,
                                                  0x80, 38, 0},
                                                 kEnd})}));
  ASSERT_EQ(melodic.events.size(), 2u);
  EXPECT_EQ(melodic.events[0].piece, DrumKitPiece::Kick);
  EXPECT_EQ(melodic.events[1].piece, DrumKitPiece::Snare);
}

TEST(MidiImport, TempoMapAndMeterComeFromTheConductor) {
  // 100 BPM at tick 0 (set twice: the later one counts), 60 BPM from tick 960; 3/4, then 0/… at tick 0 is 4/4.
  const Bytes conductor = cat({{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20},    // 500000 (120 BPM)
                               {0x00, 0xFF, 0x51, 0x03, 0x09, 0x27, 0xC0},    // 600000 (100 BPM)
                               {0x00, 0xFF, 0x58, 0x04, 3, 2, 24, 8},
                               {0x87, 0x40, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40},  // tick 960: 1000000
                               kEnd});
  const Bytes drums = cat({{0x8F, 0x00, 0x99, 36, 100},  // tick 1920
                           {0x00, 0x89, 36, 0},
                           kEnd});
  const auto score = import(file(1, 480, {conductor, drums}));
  ASSERT_EQ(score.events.size(), 1u);
  EXPECT_FLOAT_EQ(score.tempo_bpm, 100.0f);
  EXPECT_EQ(score.events[0].timestamp_ms, 1200u + 2000u);  // 2 beats at 100 BPM, then 2 at 60 BPM
  EXPECT_EQ(score.time_signature, (score_core::TimeSignature{3, 4}));
  EXPECT_EQ(score.events[0].duration_ms, 1u);  // zero-length note

  const Bytes odd_meter = cat({{0x00, 0xFF, 0x58, 0x04, 0, 3, 24, 8}, kEnd});
  EXPECT_EQ(import(file(1, 480, {odd_meter, drums})).time_signature, (score_core::TimeSignature{4, 4}));
  const Bytes huge_power = cat({{0x00, 0xFF, 0x58, 0x04, 7, 9, 24, 8}, kEnd});
  EXPECT_EQ(import(file(1, 480, {huge_power, drums})).time_signature, (score_core::TimeSignature{7, 128}));
}

// A tempo outside what a score holds is read as the score holds it, for its hits and its number
// alike: at 1 us a quarter the kicks a beat apart would all land on 0 ms under a 320 BPM score.
TEST(MidiImport, TempoBeyondAScoresRangeIsClampedForTimesAndNumberAlike) {
  struct Case {
    const char* what;
    std::uint8_t micros[3];
    float bpm;
    std::uint64_t beat_ms;
  };
  const Case cases[] = {
      {"1 us a quarter", {0x00, 0x00, 0x01}, 320.0f, 188},   // 187.5 ms
      {"16.7 s a quarter", {0xFF, 0xFF, 0xFF}, 20.0f, 3000},
      {"within the range", {0x07, 0xA1, 0x20}, 120.0f, 500},
  };
  for (const Case& c : cases) {
    const Bytes conductor = cat({{0x00, 0xFF, 0x51, 0x03, c.micros[0], c.micros[1], c.micros[2]}, kEnd});
    const Bytes drums = cat({{0x00, 0x99, 36, 100, 0x00, 0x89, 36, 0},               // tick 0
                             {0x83, 0x60, 0x99, 36, 100, 0x00, 0x89, 36, 0},         // tick 480
                             {0x83, 0x60, 0x99, 36, 100, 0x00, 0x89, 36, 0}, kEnd});  // tick 960
    const auto score = import(file(1, 480, {conductor, drums}));
    ASSERT_EQ(score.events.size(), 3u) << c.what;
    EXPECT_FLOAT_EQ(score.tempo_bpm, c.bpm) << c.what;
    EXPECT_EQ(score.events[1].timestamp_ms, c.beat_ms) << c.what;
    EXPECT_EQ(score.events[2].timestamp_ms, static_cast<std::uint64_t>(std::llround(60000.0 / c.bpm * 2))) << c.what;
  }
}

TEST(MidiImport, AShortFirstMeasureSetsBarOneWhereItEnds) {
  // 480 ticks a beat, kicks at ticks 960 and 1440; the meters at 0 and at `second_tick` say where
  // the file's bar lines fall.
  struct Case {
    const char* what;
    Bytes meters;
    std::uint64_t bar_one_ms;
    score_core::TimeSignature meter;
    float tempo;
  };
  const Bytes at_zero_3_4 = {0x00, 0xFF, 0x58, 0x04, 3, 2, 24, 8};
  const Case cases[] = {
      {"a 3/4 pickup before 4/4 at 120, then 100 BPM from bar 1",
       cat({{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}, at_zero_3_4,
            {0x8B, 0x20, 0xFF, 0x51, 0x03, 0x09, 0x27, 0xC0, 0x00, 0xFF, 0x58, 0x04, 4, 2, 24, 8}, kEnd}),
       1500, {4, 4}, 100.0f},
      {"two bars of 3/4 before the 4/4: no pickup", cat({at_zero_3_4, {0x96, 0x40, 0xFF, 0x58, 0x04, 4, 2, 24, 8}, kEnd}),
       0, {3, 4}, 120.0f},
      {"a first bar longer than the next: no pickup",
       cat({{0x00, 0xFF, 0x58, 0x04, 4, 2, 24, 8}, {0x8F, 0x00, 0xFF, 0x58, 0x04, 3, 2, 24, 8}, kEnd}), 0, {4, 4}, 120.0f},
      {"one meter all through", cat({at_zero_3_4, kEnd}), 0, {3, 4}, 120.0f},
  };
  const Bytes drums = cat({{0x87, 0x40, 0x99, 36, 100, 0x10, 0x89, 36, 0, 0x83, 0x50, 0x99, 36, 100, 0x10, 0x89, 36, 0},
                           kEnd});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto score = import(file(1, 480, {c.meters, drums}));
    EXPECT_EQ(score.bar_one_ms, c.bar_one_ms);
    EXPECT_EQ(score.time_signature, c.meter);
    EXPECT_FLOAT_EQ(score.tempo_bpm, c.tempo);
    ASSERT_EQ(score.events.size(), 2u);
    EXPECT_EQ(score.events[1].timestamp_ms, 1500u);  // hits stay where the file's tempo map puts them
  }
}

TEST(MidiImport, SecondsToMsSaturates) {
  struct Case {
    double seconds;
    std::uint64_t ms;
  };
  const Case cases[] = {{-1.0, 0}, {std::nan(""), 0}, {0.0005, 1}, {0.0004999, 0}, {1e300, UINT64_MAX}, {1.2345, 1235}};
  for (const Case& c : cases) EXPECT_EQ(midi_core::seconds_to_ms(c.seconds), c.ms) << c.seconds;
}

// A variable-length quantity as SMF delta times are written.
Bytes vlq(std::uint32_t v) {
  Bytes out{static_cast<std::uint8_t>(v & 0x7F)};
  while (v >>= 7) out.insert(out.begin(), static_cast<std::uint8_t>(0x80 | (v & 0x7F)));
  return out;
}

// A few bytes of delta time reach days; a score holds a song's length: the hour and the ring of
// a hit struck at its end.
TEST(MidiImport, AScoreLongerThanTheHourIsRefused) {
  const Bytes kick = {0x99, 36, 100, 0x00, 0x89, 36, 0};
  // At 120 BPM and 480 ticks a beat a tick is 1/960 s.
  const auto kick_after = [&](std::vector<std::uint32_t> deltas, Bytes tempo = {}) {
    Bytes events = tempo;
    for (std::size_t i = 0; i + 1 < deltas.size(); ++i) events = cat({events, vlq(deltas[i]), {0xFF, 0x01, 0x00}});
    events = cat({events, vlq(deltas.back()), kick, kEnd});
    return file(0, 480, {events});
  };
  const Bytes slowest = {0x00, 0xFF, 0x51, 0x03, 0xFF, 0xFF, 0xFF};  // 16.8 s a beat
  struct Case {
    const char* name;
    Bytes bytes;
    bool imports;
  };
  const Case cases[] = {
      {"a kick at 59:59", kick_after({3599 * 960}), true},
      {"a kick on the hour", kick_after({3600 * 960}), true},
      {"a kick 11 s past the hour", kick_after({3611 * 960}), false},
      {"eight longest deltas: 621 hours", kick_after(std::vector<std::uint32_t>(8, 0x0FFFFFFF)), false},
      {"twenty at the slowest tempo: 52,000 hours", kick_after(std::vector<std::uint32_t>(20, 0x0FFFFFFF), slowest),
       false},
  };
  for (const Case& c : cases) {
    auto score = midi_core::midi_to_drum_score(c.bytes, "Long");
    EXPECT_EQ(score.has_value(), c.imports) << c.name;
    if (!score) {
      EXPECT_EQ(score.error().detail, "Scores longer than 60 minutes are not supported.") << c.name;
    }
  }
}

}  // namespace
