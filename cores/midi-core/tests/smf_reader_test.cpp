/*
 * Feeds hand-built MIDI bytes to the drum importer and checks what comes back. One table pins the
 * error text for broken and unsupported files, and a loop cuts a valid file at each length. The
 * last two tests look at timing: notes in running status must land at the right millisecond, and
 * very long deltas must add up without wrapping. That last test also calls the parser directly,
 * because the importer refuses the same bytes.
 */
#include <gtest/gtest.h>

#include <string>

#include "midi_core/drum_import.hpp"
#include "smf_bytes.hpp"

namespace {

using namespace midi_test;

// A file that is wrongly accepted comes back as "ok", which matches no expected text, so the case
// fails with a readable message.
std::string import_error(const Bytes& bytes) {
  auto score = midi_core::midi_to_drum_score(bytes, "t");
  return score ? std::string("ok") : midi_core::to_string(score.error());
}

// Key 36 on the tenth channel (low nibble 9, the percussion channel), released 0x60 = 96 ticks
// later. The end-of-track event is left out so that more events can be joined on.
const Bytes kKickAndOff = {0x00, 0x99, 36, 100, 0x60, 0x89, 36, 0};

TEST(MidiImport, RejectsBadFilesWithTheirText) {
  struct Case {
    const char* name;
    Bytes bytes;
    std::string expected_prefix;
  };
  const std::string prefix = "MIDI drum import failed: midi parse failed: ";
  // The whole file has 34 bytes: 14 of header, 8 of chunk head, 12 of events. Cutting 3 leaves
  // only the delta of the end-of-track event, while the chunk still claims 12 bytes.
  Bytes truncated = file(0, 480, {cat({kKickAndOff, kEnd})});
  truncated.resize(truncated.size() - 3);
  Bytes long_chunk = file(0, 480, {cat({kKickAndOff, kEnd})});
  // Byte 21 is the low byte of the track length: 14 header bytes, 4 of "MTrk", then the length in
  // bytes 18 to 21. It goes from 12 to 52.
  long_chunk[21] += 40;  // track length beyond the file
  Bytes short_chunk = file(0, 480, {cat({kKickAndOff, kEnd})});
  // A length of 6 ends the chunk right after the status byte 0x89, before its key and velocity.
  short_chunk[21] -= 6;  // the chunk ends inside the note-off
  // The SMPTE divisions hold a negative frame rate in the high byte and the subframes in the low
  // one: 0xE728 is -25 and 40, 0xE350 is -29 and 80. The "missing tracks" header announces three
  // tracks and none follows.
  const Case cases[] = {
      {"empty", {}, prefix + "invalid SMF data: invalid midi: "},
      {"not midi", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 0, 0}, prefix + "invalid SMF data: invalid midi: "},
      {"truncated", truncated, prefix + "invalid SMF data: malformed midi: "},
      {"chunk longer than file", long_chunk, prefix + "invalid SMF data: malformed midi: "},
      {"chunk cuts an event", short_chunk, prefix + "invalid SMF data: malformed midi: "},
      {"missing tracks", header(1, 3, 480), prefix + "invalid SMF data: malformed midi: "},
      {"vlq of five bytes", file(0, 480, {{0x80, 0x80, 0x80, 0x80, 0x00, 0x99, 36, 100}}),
       prefix + "invalid SMF data: malformed midi: "},
      {"data byte first", file(0, 480, {{0x00, 36, 100}}), prefix + "invalid SMF data: malformed midi: "},
      {"format 2", file(2, 480, {cat({kKickAndOff, kEnd})}),
       prefix + "SMF format 2 (sequential independent tracks) is not supported; re-export as format 0 or 1"},
      {"smpte 25", file(1, 0xE728, {cat({kKickAndOff, kEnd})}),
       prefix + "SMPTE timecode division (Fps25, 40 subframes) is not supported; only metrical ticks-per-beat "
                "files can be imported"},
      {"smpte 29.97", file(1, 0xE350, {cat({kKickAndOff, kEnd})}),
       prefix + "SMPTE timecode division (Fps29, 80 subframes) is not supported; only metrical ticks-per-beat "
                "files can be imported"},
      {"zero ticks", file(1, 0, {cat({kKickAndOff, kEnd})}), prefix + "metrical division declares zero ticks per beat"},
      {"no drum notes", file(0, 480, {cat({{0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0}, kEnd})}),
       "MIDI drum import failed: the MIDI file contains no recognizable GM drum events"},
  };
  for (const Case& c : cases) {
    const std::string text = import_error(c.bytes);
    EXPECT_EQ(text.rfind(c.expected_prefix, 0), 0u) << c.name << ": " << text;
    // An expected text ending in a space is followed by the parser's own detail, so only its start
    // is compared; the others must match in full.
    if (c.expected_prefix.back() != ' ') {
      EXPECT_EQ(text, c.expected_prefix) << c.name;
    }
  }
}

TEST(MidiImport, EveryTruncationOfAValidFileFailsCleanly) {
  // The tempo bytes 0x07A120 are 500,000 microseconds per beat. With two tracks announced, even a
  // cut exactly between the chunks, at byte 33, leaves an incomplete file.
  const Bytes whole = file(1, 480, {cat({{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}, kEnd}),
                                    cat({kKickAndOff, {0x00, 0x99, 38, 90, 0x60, 0x89, 38, 0}, kEnd})});
  // The uncut file must import first, or the failures below would prove nothing about the cuts.
  ASSERT_TRUE(midi_core::midi_to_drum_score(whole, "t"));
  for (std::size_t n = 0; n < whole.size(); ++n) {
    const Bytes part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_FALSE(midi_core::midi_to_drum_score(part, "t")) << n;
  }
}

TEST(MidiImport, RunningStatusContinuesAcrossMetaEvents) {
  // Note-on status, a text meta event, then two more notes in running status.
  const Bytes bytes = file(0, 480, {cat({{0x00, 0x99, 36, 100, 0x00, 0xFF, 0x01, 0x01, 'x', 0x60, 38, 90, 0x60, 42, 80},
                                         kEnd})});
  auto score = midi_core::midi_to_drum_score(bytes, "t");
  ASSERT_TRUE(score) << midi_core::to_string(score.error());
  ASSERT_EQ(score->events.size(), 3u);
  EXPECT_EQ(score->events[1].piece, score_core::DrumKitPiece::Snare);
  // Two deltas of 96 ticks make 192; at 480 ticks per beat and the default 500 ms per beat that is
  // 200 ms.
  EXPECT_EQ(score->events[2].timestamp_ms, 200u);
}

TEST(MidiImport, AbsurdDeltasSaturateInsteadOfWrapping) {
  // Ten maximal deltas: about 5.6 million seconds at 120 BPM and 480 ticks per beat. The times
  // add up without wrapping; a score that long is then refused as no song is.
  Bytes events;
  // Each pass adds 0x0FFFFFFF ticks, the largest four-byte delta, carried by an empty text event
  // so that time passes without a note.
  for (int i = 0; i < 10; ++i) events.insert(events.end(), {0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0x01, 0x00});
  events.insert(events.end(), {0x00, 0x99, 36, 100, 0x60, 0x89, 36, 0});
  const Bytes bytes = file(0, 480, {cat({events, kEnd})});
  auto parsed = midi_core::parse_midi_file(bytes);
  ASSERT_TRUE(parsed);
  ASSERT_EQ(parsed->tracks.size(), 1u);
  ASSERT_EQ(parsed->tracks[0].notes.size(), 1u);
  // 960 is the ticks per second: 480 per beat, two beats a second. The ull suffix keeps the
  // product in 64 bits, since 2,684,354,550 ticks times 1000 no longer fits in 32.
  EXPECT_EQ(midi_core::seconds_to_ms(parsed->tracks[0].notes[0].start_s), 10ull * 0x0FFFFFFF * 1000 / 960);
  EXPECT_FALSE(midi_core::midi_to_drum_score(bytes, "t"));
}

}  // namespace
