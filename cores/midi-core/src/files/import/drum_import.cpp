/*
 * Turns MIDI bytes into a normalized drum score. The bytes are first parsed into timed notes; the
 * notes of the chosen tracks then pass through the key table and the velocity bands to become
 * score events, and meter, tempo and bar 1 come from the same parse. Normalizing waits until these
 * fields are set, and the length limit is checked on its result.
 */
#include <cmath>
#include <new>

#include "base_core/application_limits.hpp"
#include "base_core/numeric.hpp"
#include "midi_core/drum_import.hpp"

namespace midi_core {

using score_core::DrumArticulation;
using score_core::DrumKitPiece;

// Several keys share a piece (41, 43 and 45 are all LowTom), so the score does not keep the exact
// key. Normal leaves the articulation open for the importer to pick by velocity.
std::optional<std::pair<DrumKitPiece, DrumArticulation>> gm_note_to_piece(std::uint8_t note) {
  const auto plain = [](DrumKitPiece p) { return std::make_pair(p, DrumArticulation::Normal); };
  switch (note) {
    case 35: case 36: return plain(DrumKitPiece::Kick);
    case 37: return std::make_pair(DrumKitPiece::Snare, DrumArticulation::Rimshot);
    case 38: case 40: return plain(DrumKitPiece::Snare);
    case 41: case 43: case 45: return plain(DrumKitPiece::LowTom);
    case 42: return plain(DrumKitPiece::ClosedHat);
    case 44: return plain(DrumKitPiece::PedalHat);
    case 46: return plain(DrumKitPiece::OpenHat);
    case 47: return plain(DrumKitPiece::MidTom);
    case 48: case 50: return plain(DrumKitPiece::HighTom);
    case 49: case 55: case 57: return plain(DrumKitPiece::Crash);
    case 51: case 59: return plain(DrumKitPiece::Ride);
    case 53: return std::make_pair(DrumKitPiece::Ride, DrumArticulation::Bell);
    default: return std::nullopt;
  }
}

// fmax returns its other argument for a NaN, which is how NaN becomes 0 before the rounding.
std::uint64_t seconds_to_ms(double seconds) {
  return base_core::round_saturating<std::uint64_t>(std::fmax(seconds, 0.0) * 1000.0);
}

namespace {
// The bands meet without gaps: 45 is a Ghost, 46 to 111 are Normal, 112 is an Accent.
DrumArticulation by_velocity(std::uint8_t velocity) {
  if (velocity < 46) return DrumArticulation::Ghost;
  return velocity < 112 ? DrumArticulation::Normal : DrumArticulation::Accent;
}
}  // namespace

namespace {
base_core::expected<ParsedMidi, MidiError> parse_within_memory(std::span<const std::uint8_t> bytes) {
  try {
    return parse_midi_file(bytes);
  } catch (const std::bad_alloc&) {
    // Events take a few dozen bytes each in memory; a huge file may not fit.
    return base_core::unexpected(MidiError{
        MidiError::Kind::Import, "not enough memory for " + std::to_string(bytes.size()) + " bytes of MIDI data"});
  }
}
}  // namespace

base_core::expected<score_core::DrumScore, MidiError> midi_to_drum_score(std::span<const std::uint8_t> bytes,
                                                                        std::string title) {
  using base_core::unexpected;
  auto parsed = parse_within_memory(bytes);
  if (!parsed) {
    // The fault travels beside the text, so a caller can tell damage from other failures without
    // reading the wording.
    return unexpected(
        MidiError{MidiError::Kind::Import, "midi parse failed: " + parsed.error().detail, parsed.error().fault});
  }

  bool drums_only = false;
  // One channel-10 track with notes shuts out all tracks on other channels, even if none of its
  // keys map to a piece. Without such a track every track is read, so drums written on another
  // channel still import.
  for (const MidiTrack& t : parsed->tracks) drums_only = drums_only || (t.drum_channel && !t.notes.empty());

  score_core::DrumScore score;
  for (std::size_t ti = 0; ti < parsed->tracks.size(); ++ti) {
    const MidiTrack& track = parsed->tracks[ti];
    if (drums_only && !(track.drum_channel && !track.notes.empty())) continue;
    for (std::size_t ni = 0; ni < track.notes.size(); ++ni) {
      const MidiNote& note = track.notes[ni];
      const auto mapped = gm_note_to_piece(note.key);
      if (!mapped) continue;
      // Tested before the push, so a score may hold exactly the limit; keys that map to no piece
      // do not count.
      if (score.events.size() == base_core::kApplicationLimits.max_score_events) {
        return unexpected(MidiError{MidiError::Kind::Import, "the MIDI file holds more than " +
                                                                 std::to_string(base_core::kApplicationLimits.max_score_events) +
                                                                 " drum events"});
      }
      const std::uint8_t velocity = note.velocity == 0 ? 1 : std::min<std::uint8_t>(note.velocity, 127);
      // A rimshot or bell named by the key outranks velocity: at velocity 20, key 53 stays a Bell
      // while key 51 becomes a Ghost.
      const DrumArticulation articulation =
          mapped->second == DrumArticulation::Normal ? by_velocity(velocity) : mapped->second;
      // The id uses the note's place in the parsed tracks, so it is unique within the file and
      // skipped notes leave gaps in the numbering. A note of 0.3 ms rounds to 0 and is held to 1
      // ms.
      score.events.push_back(score_core::DrumScoreEvent::create(
          "midi-" + std::to_string(ti) + "-" + std::to_string(ni), seconds_to_ms(note.start_s),
          std::max<std::uint64_t>(seconds_to_ms(note.duration_s), 1), mapped->first, articulation, velocity, 1.0f,
          score_core::DrumEventSource::Midi));
    }
  }
  if (score.events.empty()) {
    return unexpected(MidiError{MidiError::Kind::Import, "the MIDI file contains no recognizable GM drum events"});
  }
  score.title = std::move(title);
  const auto signature = score_core::TimeSignature::validate(parsed->numerator, parsed->denominator);
  score.time_signature = signature ? *signature : score_core::TimeSignature{};
  score.tempo_bpm = static_cast<float>(parsed->initial_bpm);
  score.bar_one_ms = seconds_to_ms(parsed->bar_one_s);
  // The length comes from the notes, not from where the file's tracks end.
  score.duration_ms = score_core::max_note_end(score.events, 0);
  score.normalize();
  // A few bytes of delta time reach days: the score's length is held to a song's.
  const auto& limits = base_core::kApplicationLimits;
  if (score.duration_ms > limits.max_score_ms) {
    return unexpected(MidiError{MidiError::Kind::Import, "Scores longer than " +
                                                             std::to_string(limits.max_duration_seconds / 60) +
                                                             " minutes are not supported."});
  }
  return score;
}

}  // namespace midi_core
