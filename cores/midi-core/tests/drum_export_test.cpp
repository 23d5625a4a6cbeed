/*
 * Tests the drum score export by writing scores to MIDI bytes and reading them back, through mido
 * in a Python process and through midi_to_drum_score. mido_dump lists the messages with their
 * ticks, to check exact file content. mido_timeline turns ticks into milliseconds through the
 * file's own tempos and meters, to check where hits and bar lines are heard. Both helpers need a
 * Python that can import mido.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "midi_core/drum_export.hpp"
#include "midi_core/drum_import.hpp"
#include "tolvane_testing/fixtures.hpp"

namespace {

using score_core::DrumArticulation;
using score_core::DrumKitPiece;
using score_core::DrumScore;
using score_core::DrumScoreEvent;

DrumScoreEvent hit(std::string id, std::uint64_t ms, std::uint64_t duration, DrumKitPiece piece,
                   DrumArticulation articulation = DrumArticulation::Normal, std::uint8_t velocity = 100) {
  return DrumScoreEvent::create(std::move(id), ms, duration, piece, articulation, velocity, 1.0f,
                                score_core::DrumEventSource::Manual);
}

// mido's view of a file: one line per message, "track kind channel note velocity tick".
std::string mido_dump(const std::vector<std::uint8_t>& bytes) {
  tolvane_testing::TempDir dir;
  tolvane_testing::write_file(dir / "f.mid", std::string(bytes.begin(), bytes.end()));
  const auto result = tolvane_testing::run_python(R"(
import sys, mido
f = mido.MidiFile(sys.argv[1])
print('format', f.type, 'tpb', f.ticks_per_beat, 'tracks', len(f.tracks))
for i, t in enumerate(f.tracks):
    tick = 0
    for m in t:
        tick += m.time
        if m.type in ('note_on', 'note_off'):
            print(i, m.type, m.channel, m.note, m.velocity, tick)
        elif m.type == 'set_tempo':
            print(i, 'tempo', m.tempo, tick)
        elif m.type == 'time_signature':
            print(i, 'meter', m.numerator, m.denominator, m.clocks_per_click, m.notated_32nd_notes_per_beat, tick)
        else:
            print(i, m.type, getattr(m, 'name', getattr(m, 'text', '')), tick)
)", {(dir / "f.mid").string()});
  // EXPECT, because ASSERT cannot be used in a function that returns a value. On failure the
  // caller still gets whatever was printed.
  EXPECT_EQ(result.exit_code, 0) << result.err;
  return result.out;
}

// The kick is added second but comes out first, as the lower key of the two on tick 0. At tick 26
// the note-offs come before the new note-on. The bell's velocity 0 is written as 1, since a
// note-on with velocity 0 would read as a release. Ends are rounded from their own time: 20 ms is
// 51.2 ticks, so 51, where adding two rounded halves of 26 would give 52. The gap after
// end_of_track is its empty text field.
TEST(MidiExport, WritesConductorAndDrumTrackThatMidoReads) {
  DrumScore score;
  score.tempo_bpm = 400.0f;  // normalized to 320: 187500 µs per quarter
  score.time_signature = {6, 8};
  score.events = {hit("a", 0, 10, DrumKitPiece::Snare, DrumArticulation::Rimshot),
                  hit("b", 0, 10, DrumKitPiece::Kick),
                  hit("c", 10, 10, DrumKitPiece::Ride, DrumArticulation::Bell, 0)};
  auto bytes = midi_core::export_drum_midi(score);
  ASSERT_TRUE(bytes);
  // At 320 BPM one ms is 2.56 ticks.
  EXPECT_EQ(mido_dump(*bytes),
            "format 1 tpb 480 tracks 2\n"
            "0 track_name Tolvane 0\n"
            "0 tempo 187500 0\n"
            "0 meter 6 8 24 8 0\n"
            "0 end_of_track  51\n"
            "1 track_name Drums 0\n"
            "1 note_on 9 36 100 0\n"
            "1 note_on 9 37 100 0\n"
            "1 note_off 9 36 0 26\n"
            "1 note_off 9 37 0 26\n"
            "1 note_on 9 53 1 26\n"
            "1 note_off 9 53 0 51\n"
            "1 end_of_track  51\n");
}

// With no hits, the end of both tracks comes from duration_ms alone.
TEST(MidiExport, EmptyScoreStillWritesBothTracks) {
  DrumScore score;
  score.duration_ms = 1000;  // 960 ticks at 120 BPM
  auto bytes = midi_core::export_drum_midi(score);
  ASSERT_TRUE(bytes);
  const std::string dump = mido_dump(*bytes);
  EXPECT_NE(dump.find("0 end_of_track  960\n1 track_name Drums 0\n1 end_of_track  960\n"), std::string::npos) << dump;
}

// Hit a would last to 500 ms but is cut at 100 ms, tick 96, where b and c strike together. These
// two share one note-off at (100 + 500) * 0.96 = 576 ticks. Read back, c's note-on closes b at
// once, and c keeps 480 ticks, which is 500 ms.
TEST(MidiExport, OverlappingStrikesOfOneKeyEndAtTheNextStrike) {
  DrumScore score;  // 120 BPM: 0.96 ticks per ms
  score.events = {hit("a", 0, 500, DrumKitPiece::OpenHat), hit("b", 100, 500, DrumKitPiece::OpenHat),
                  hit("c", 100, 500, DrumKitPiece::OpenHat)};
  auto bytes = midi_core::export_drum_midi(score);
  ASSERT_TRUE(bytes);
  const std::string dump = mido_dump(*bytes);
  EXPECT_NE(dump.find("1 note_on 9 46 100 0\n1 note_off 9 46 0 96\n1 note_on 9 46 100 96\n1 note_on 9 46 100 96\n"
                      "1 note_off 9 46 0 576\n"),
            std::string::npos)
      << dump;
  auto back = midi_core::midi_to_drum_score(*bytes, "x");
  ASSERT_TRUE(back);
  ASSERT_EQ(back->events.size(), 3u);
  EXPECT_EQ(back->events[0].duration_ms, 100u);
  EXPECT_EQ(back->events[2].duration_ms, 500u);  // the later note keeps its whole length
}

TEST(MidiExport, TickBoundsAndBridging) {
  struct Case {
    std::uint64_t ms;
    float tempo;
    std::int64_t ticks;  // -1: out of bounds
  };
  // At 20 BPM a millisecond is 0.16 ticks and rounds to 0; at 120 BPM it is 0.96 and rounds to 1.
  // At 320 BPM, 1'677'721'600 ms is exactly 2^32 ticks, one more than 32 bits hold, while
  // 1'600'000'000 ms still fits.
  const Case cases[] = {{500, 120, 480}, {1, 20, 0}, {1, 120, 1}, {1'677'721'600, 320, -1}, {1'600'000'000, 320, 4'096'000'000}};
  for (const Case& c : cases) {
    const auto t = midi_core::ms_to_ticks(c.ms, c.tempo);
    if (c.ticks < 0) {
      ASSERT_FALSE(t) << c.ms;
      EXPECT_EQ(midi_core::to_string(t.error()),
                "drum score export failed: drum score position exceeds supported MIDI tick bounds");
    } else {
      ASSERT_TRUE(t) << c.ms;
      EXPECT_EQ(*t, static_cast<std::uint32_t>(c.ticks)) << c.ms;
    }
  }

  midi_core::SmfTrack track;
  midi_core::SmfEvent note;
  note.kind = midi_core::SmfEventKind::NoteOn;
  // The gap is two longest deltas and 5 ticks. A single event cannot carry it, so two text events
  // take a full delta each and the note follows with the remaining 5.
  midi_core::push_delta_event(track, 10, 10 + 2ull * 0x0FFFFFFF + 5, note);
  ASSERT_EQ(track.size(), 3u);
  EXPECT_EQ(track[0].delta, 0x0FFFFFFFu);
  EXPECT_EQ(track[0].kind, midi_core::SmfEventKind::Text);
  EXPECT_EQ(track[1].delta, 0x0FFFFFFFu);
  EXPECT_EQ(track[2].delta, 5u);

  // A 1 ms note at 20 BPM still lasts a tick; a note past the tick range fails.
  DrumScore slow;
  slow.tempo_bpm = 20.0f;
  slow.events = {hit("a", 0, 1, DrumKitPiece::Kick)};
  auto bytes = midi_core::export_drum_midi(slow);
  ASSERT_TRUE(bytes);
  EXPECT_NE(mido_dump(*bytes).find("1 note_off 9 36 0 1\n"), std::string::npos);
  DrumScore far;
  far.tempo_bpm = 320.0f;
  // The start still fits, at 4'294'965'760 ticks, but the end, 1000 ms later, is 4'294'968'320 and
  // passes the 32-bit limit.
  far.events = {hit("a", 1'677'721'000, 1000, DrumKitPiece::Kick)};
  ASSERT_FALSE(midi_core::export_drum_midi(far));
}

// Where a DAW puts what the file holds, in ms from its start through the file's own tempo map:
// "note KEY MS" per note-on and "bar MS" per bar line its meters give, up to the end of track.
std::string mido_timeline(const std::vector<std::uint8_t>& bytes) {
  tolvane_testing::TempDir dir;
  tolvane_testing::write_file(dir / "f.mid", std::string(bytes.begin(), bytes.end()));
  // Events of all tracks are gathered by absolute tick, because tempos and meters sit in one track
  // and notes in another. The sort is stable, so of two tempos on one tick the later one counts,
  // and the seeded 500000 applies until the first. ms() adds up each tempo's stretch: 960 ticks at
  // 500000 µs and 480 ticks a beat are 1000 ms. A bar's length comes from the last meter at or
  // before it: 6/8 gives 6 * 4 * 480 / 8 = 1440 ticks. Bars stop before the end of track.
  const auto result = tolvane_testing::run_python(R"(
import sys, mido
f = mido.MidiFile(sys.argv[1])
tempos, meters, notes, end = [(0, 500000)], [], [], 0
for t in f.tracks:
    tick = 0
    for m in t:
        tick += m.time
        if m.type == 'set_tempo': tempos.append((tick, m.tempo))
        if m.type == 'time_signature': meters.append((tick, m.numerator, m.denominator))
        if m.type == 'note_on' and m.velocity > 0: notes.append((tick, m.note))
        end = max(end, tick)
tempos.sort(key=lambda x: x[0])
def ms(tick):
    out, at, tempo = 0.0, 0, 500000
    for t, v in tempos:
        if t > tick: break
        out += (t - at) * tempo / f.ticks_per_beat / 1000.0
        at, tempo = t, v
    return out + (tick - at) * tempo / f.ticks_per_beat / 1000.0
for tick, key in notes: print('note', key, '%.3f' % ms(tick))
meters.sort(key=lambda x: x[0])
tick, i, length = 0, 0, 4 * f.ticks_per_beat
while tick < end:
    while i < len(meters) and meters[i][0] <= tick:
        length = meters[i][1] * 4 * f.ticks_per_beat // meters[i][2]
        i += 1
    print('bar', '%.3f' % ms(tick))
    tick += length
)", {(dir / "f.mid").string()});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  return result.out;
}

TEST(MidiExport, BarLinesFallWhereTheScoresBarsBeginAndHitsKeepTheirTimes) {
  struct Case {
    const char* what;
    float tempo;
    score_core::TimeSignature meter;
    std::uint64_t bar_one_ms;
    std::vector<std::uint64_t> hits;
    std::vector<double> bars;  // the file's first bar lines
  };
  // At 120 BPM a 4/4 bar lasts 2000 ms, so bar 1 at 1500 leaves a first measure of three beats. At
  // 100 BPM a beat is 600 ms and 1847 is no whole number of them, so the first measure cannot keep
  // the score's tempo. In 6/8 at 90 BPM a bar is also 2000 ms, and 5300 splits into a short
  // measure of 1300 and two full bars. The last case is only 10 ms short of a bar, yet its hit at
  // 10 ms still calls for a pickup.
  const Case cases[] = {
      {"a three-beat pickup", 120.0f, {4, 4}, 1500, {1000, 1500, 2000, 3500}, {0, 1500, 3500}},
      {"bar 1 off the beat grid", 100.0f, {4, 4}, 1847, {1247, 1847, 2447, 4247}, {0, 1847, 4247}},
      {"two silent bars and a pickup in 6/8", 90.0f, {6, 8}, 5300, {4967, 5300, 7300}, {0, 1300, 3300, 5300, 7300}},
      {"a pickup a hair short of a bar", 120.0f, {4, 4}, 1990, {10, 1990}, {0, 1990, 3990}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DrumScore score;
    score.tempo_bpm = c.tempo;
    score.time_signature = c.meter;
    score.bar_one_ms = c.bar_one_ms;
    for (std::uint64_t t : c.hits) score.events.push_back(hit("h" + std::to_string(t), t, 100, DrumKitPiece::Kick));
    // mido_timeline prints only bars that begin before the end of track, so the score must outlast
    // the last bar line expected.
    score.duration_ms = c.bars.back() + 1;
    score.normalize();
    // normalize() must leave bar 1 in place, or the checks below would test another position.
    ASSERT_EQ(score.bar_one_ms, c.bar_one_ms);
    auto bytes = midi_core::export_drum_midi(score);
    ASSERT_TRUE(bytes);
    std::istringstream lines(mido_timeline(*bytes));
    std::vector<double> notes, bars;
    std::string kind;
    while (lines >> kind) {
      double ms = 0.0;
      if (kind == "note") {
        int key = 0;
        lines >> key >> ms;
        notes.push_back(ms);
      } else {
        lines >> ms;
        bars.push_back(ms);
      }
    }
    // A count that differs would make the index loop compare the wrong hits or run past the end.
    ASSERT_EQ(notes.size(), c.hits.size());
    // Within the half tick a time rounds to (about half a ms at these tempos).
    for (std::size_t i = 0; i < notes.size(); ++i) EXPECT_NEAR(notes[i], static_cast<double>(c.hits[i]), 0.6) << i;
    ASSERT_GE(bars.size(), c.bars.size());
    // Far tighter than the half tick allowed for notes, about 0.52 ms at 120 BPM: the first
    // measure's tempo has to make up for what rounding to ticks leaves over.
    for (std::size_t i = 0; i < c.bars.size(); ++i) EXPECT_NEAR(bars[i], c.bars[i], 0.05) << i;
    // Read back, the short first measure gives the score its bar 1, tempo and meter again.
    auto back = midi_core::midi_to_drum_score(*bytes, "x");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->time_signature, c.meter);
    EXPECT_NEAR(back->tempo_bpm, c.tempo, 0.01);
    // In the 6/8 case this is 1300, not the 5300 the score had: the import puts bar 1 at the first
    // bar line after the short measure, and the silent bars count as bars of the score.
    EXPECT_EQ(back->bar_one_ms, c.bars[1]) << "the end of the short first measure";
  }
}

TEST(MidiExport, AScoreWithoutAPickupOpensOnBarOne) {
  // A first downbeat a few ms after the file's start, or a hit a few ms before bar 1, makes no
  // pickup bar: the file's bar 1 is the score's, in the score's meter from tick 0, and the hits
  // keep their places in the bar.
  struct Case {
    const char* what;
    std::uint64_t bar_one_ms;
    std::vector<std::uint64_t> hits;
    std::vector<double> notes;  // as the file places them, in ms
  };
  // A bar is 2000 ms here. In the first case everything moves 30 ms earlier. In the second the
  // shift is 6 ms, and the hit at 0 stays there because it cannot go below the file's start. In
  // the third only the 12 ms beyond a whole bar are removed, so the silent bar remains and 2012
  // becomes 2000.
  const Case cases[] = {
      {"a downbeat a hair after the start", 30, {30, 530, 2030}, {0, 500, 2000}},
      {"a downbeat a hair before bar 1", 6, {0, 506, 2006}, {0, 500, 2000}},
      {"a silent bar and a hair", 2012, {2012, 2512}, {2000, 2500}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DrumScore score;
    score.bar_one_ms = c.bar_one_ms;
    for (std::uint64_t t : c.hits) score.events.push_back(hit("h" + std::to_string(t), t, 100, DrumKitPiece::Kick));
    score.duration_ms = c.hits.back() + 1000;
    score.normalize();
    auto bytes = midi_core::export_drum_midi(score);
    ASSERT_TRUE(bytes);
    const std::string dump = mido_dump(*bytes);
    // Matching up to end_of_track shows that no second tempo or meter follows, as a pickup would
    // bring.
    EXPECT_NE(dump.find("0 track_name Tolvane 0\n0 tempo 500000 0\n0 meter 4 4 24 8 0\n0 end_of_track"),
              std::string::npos)
        << dump;
    std::istringstream lines(mido_timeline(*bytes));
    std::vector<double> notes, bars;
    std::string kind;
    while (lines >> kind) {
      double ms = 0.0;
      if (kind == "note") {
        int key = 0;
        lines >> key >> ms;
        notes.push_back(ms);
      } else {
        lines >> ms;
        bars.push_back(ms);
      }
    }
    ASSERT_EQ(notes.size(), c.notes.size());
    for (std::size_t i = 0; i < notes.size(); ++i) EXPECT_NEAR(notes[i], c.notes[i], 0.6) << i;
    ASSERT_GE(bars.size(), 2u);
    // The first bar has the full 4/4 length, so it is no shortened measure.
    EXPECT_NEAR(bars[1], 2000.0, 0.05);
    auto back = midi_core::midi_to_drum_score(*bytes, "x");
    ASSERT_TRUE(back);
    // The removed offset is not stored in the file, so the import starts at bar 1.
    EXPECT_EQ(back->bar_one_ms, 0u);
  }
}

TEST(MidiExport, ABarOneOnAWholeBarWritesTheFileAsBefore) {
  DrumScore score;
  score.events = {hit("a", 4100, 50, DrumKitPiece::Snare)};
  score.normalize();
  const auto plain = midi_core::export_drum_midi(score);
  score.bar_one_ms = 4000;  // bar lines on 0, 2000, 4000 either way
  const auto shifted = midi_core::export_drum_midi(score);
  ASSERT_TRUE(plain && shifted);
  EXPECT_EQ(*plain, *shifted);
  // The short first measure of a pickup comes with its own meter and tempo and hands over to the
  // score's.
  score.events.push_back(hit("p", 1000, 50, DrumKitPiece::Snare));
  // 1500 ms are three whole beats at 120 BPM, so the first measure is 3/4, keeps 500000 µs a
  // quarter and ends at 3 * 480 = 1440 ticks. The score's tempo is written again there although it
  // is the same.
  score.bar_one_ms = 1500;
  score.normalize();
  const auto pickup = midi_core::export_drum_midi(score);
  ASSERT_TRUE(pickup);
  EXPECT_NE(mido_dump(*pickup).find("0 tempo 500000 0\n0 meter 3 4 24 8 0\n0 tempo 500000 1440\n0 meter 4 4 24 8 1440\n"),
            std::string::npos)
      << mido_dump(*pickup);
}

TEST(MidiExport, ReimportGivesBackPiecesTimesAndVelocities) {
  DrumScore score;
  score.tempo_bpm = 106.0f;
  // One hit for each piece, 283 ms apart and 120 ms long, so none overlaps the next and their
  // order survives the trip. The velocities differ over time, from 60 up to 85, so swapped hits
  // would show.
  const DrumKitPiece pieces[] = {DrumKitPiece::Kick,     DrumKitPiece::Snare, DrumKitPiece::ClosedHat,
                                 DrumKitPiece::OpenHat,  DrumKitPiece::PedalHat, DrumKitPiece::Ride,
                                 DrumKitPiece::Crash,    DrumKitPiece::LowTom, DrumKitPiece::MidTom,
                                 DrumKitPiece::HighTom};
  std::uint64_t t = 0;
  for (DrumKitPiece p : pieces) {
    score.events.push_back(hit("e" + std::to_string(t), t, 120, p, DrumArticulation::Normal,
                               static_cast<std::uint8_t>(60 + t / 100)));
    t += 283;
  }
  score.normalize();
  auto bytes = midi_core::export_drum_midi(score);
  ASSERT_TRUE(bytes);
  auto back = midi_core::midi_to_drum_score(*bytes, "x");
  ASSERT_TRUE(back);
  ASSERT_EQ(back->events.size(), score.events.size());
  // One tick is about 1.18 ms, the most a start may move through rounding to ticks on export and
  // to milliseconds on import.
  const double ms_per_tick = 60000.0 / 106.0 / 480.0;
  for (std::size_t i = 0; i < score.events.size(); ++i) {
    EXPECT_EQ(back->events[i].piece, score.events[i].piece) << i;
    EXPECT_EQ(back->events[i].velocity, score.events[i].velocity) << i;
    EXPECT_LE(std::abs(static_cast<double>(back->events[i].timestamp_ms) - static_cast<double>(score.events[i].timestamp_ms)),
              ms_per_tick)
        << i;
  }
  // The file holds whole microseconds per quarter: 60'000'000 / 106 is 566037.7, stored as 566038,
  // so the tempo comes back slightly below 106.
  EXPECT_FLOAT_EQ(back->tempo_bpm, static_cast<float>(60'000'000.0 / 566038.0));
}

}  // namespace
