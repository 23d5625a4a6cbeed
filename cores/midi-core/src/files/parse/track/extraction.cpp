/*
 * Turns one track's delta-timed events into note lists, giving one MidiTrack to each channel that
 * had a sounding note-on. A single pass adds the deltas into a running tick and keeps at most one
 * open note per channel and key. A release, a re-strike or the end of the events closes that note,
 * and closing converts both its ticks to seconds through the tempo map. Notes thus pile up in the
 * order they end, so each list is sorted by start afterwards.
 */
#include <algorithm>
#include <array>
#include <cmath>

#include "midi_core/drum_import.hpp"

namespace midi_core {

namespace {
struct OpenNote {
  bool open = false;
  std::uint64_t start_tick = 0;
  std::uint8_t velocity = 0;
};
}  // namespace

std::vector<MidiTrack> extract_track_notes(std::span<const SmfEvent> events, const TempoMap& tempo_map) {
  std::array<std::array<OpenNote, 128>, 16> slots{};
  std::array<std::vector<MidiNote>, 16> notes;
  std::vector<std::uint8_t> channel_order;
  std::uint64_t now = 0;

  // Ends the note at `now`, so the event's delta must be added first. fmax turns a negative or NaN
  // length into 0.
  const auto close = [&](std::uint8_t c, std::uint8_t k) {
    OpenNote& slot = slots[c][k];
    const double start = tempo_map.seconds_at(static_cast<double>(slot.start_tick));
    const double end = tempo_map.seconds_at(static_cast<double>(now));
    notes[c].push_back(MidiNote{start, std::fmax(end - start, 0.0), k, slot.velocity});
    slot = OpenNote{};
  };

  for (const SmfEvent& e : events) {
    now += e.delta;
    const std::uint8_t c = e.channel & 0x0F;
    const std::uint8_t k = e.key & 0x7F;
    if (e.kind == SmfEventKind::NoteOn && e.velocity > 0) {
      if (slots[c][k].open) close(c, k);
      slots[c][k] = OpenNote{true, now, e.velocity};
      // Tracks come out in the order their channels first sound, not by channel number.
      if (std::find(channel_order.begin(), channel_order.end(), c) == channel_order.end()) channel_order.push_back(c);
    } else if (e.kind == SmfEventKind::NoteOff || e.kind == SmfEventKind::NoteOn) {
      if (slots[c][k].open) close(c, k);
    }
  }
  // `now` is the last event's tick here, so a note never released lasts until then.
  for (std::uint8_t c = 0; c < 16; ++c) {
    for (std::uint8_t k = 0; k < 128; ++k) {
      if (slots[c][k].open) close(c, k);
    }
  }

  std::vector<MidiTrack> tracks;
  for (std::uint8_t c : channel_order) {
    MidiTrack track;
    track.notes = std::move(notes[c]);
    std::stable_sort(track.notes.begin(), track.notes.end(), [](const MidiNote& a, const MidiNote& b) {
      // Total order on doubles keeps the sort defined for NaN starts.
      const auto ka = std::isnan(a.start_s) ? INFINITY : a.start_s;
      const auto kb = std::isnan(b.start_s) ? INFINITY : b.start_s;
      if (ka != kb) return ka < kb;
      return a.key < b.key;
    });
    track.channel = c;
    track.drum_channel = c == 9;
    tracks.push_back(std::move(track));
  }
  // The result holds at least one track, even when no note was struck.
  if (tracks.empty()) tracks.emplace_back();
  return tracks;
}

}  // namespace midi_core
