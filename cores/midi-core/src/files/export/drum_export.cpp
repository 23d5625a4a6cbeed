#include <algorithm>
#include <cmath>
#include <limits>

#include "base_core/numeric.hpp"
#include "midi_core/drum_export.hpp"

namespace midi_core {

namespace {

using base_core::unexpected;

MidiError export_error(std::string text) { return MidiError{MidiError::Kind::Export, std::move(text)}; }

SmfEvent meta(SmfEventKind kind, std::string text = {}) {
  SmfEvent e;
  e.kind = kind;
  e.text = std::move(text);
  return e;
}

SmfEvent note(SmfEventKind kind, std::uint8_t key, std::uint8_t velocity) {
  SmfEvent e;
  e.kind = kind;
  e.channel = 9;
  e.key = key;
  e.velocity = velocity;
  return e;
}

struct PendingNote {
  std::uint32_t start;
  std::uint32_t end;
  std::uint8_t key;
  std::uint8_t velocity;
  bool has_off;
};

struct TimedEvent {
  std::uint32_t tick;
  int order;  // 1 note-off, 2 note-on: at one tick offs come first
  SmfEvent event;
};

constexpr double kTicksPerWhole = 4.0 * kExportTicksPerBeat;

std::uint8_t denominator_power(std::uint32_t denominator) {
  std::uint8_t power = 0;
  while (power < 7 && (1u << power) < denominator) ++power;
  return power;
}

// How the file's bar lines come to lie on the score's: bar 1 rarely starts on a whole measure
// from the file's start, and a DAW counts bars from its first tick. A score charted with a pickup
// bar gets a short first measure: it lasts what is left of the time before bar 1 after its whole
// bars, in the first meter from the score's own beat down to 64ths that comes within 5 % of it and
// stays shorter than a full measure, and its own tempo makes up the difference, so every hit keeps
// its time. A score without one starts on a bar line: the time before it that is short of a whole
// bar is left out (a downbeat a few ms in would otherwise open the file with a sliver of a bar).
struct LeadIn {
  double ms = 0.0;            // 0: the file starts on a bar line of the score
  double skipped_ms = 0.0;    // time left out before the file's first tick
  std::uint32_t ticks = 0;
  std::uint8_t numerator = 0;
  std::uint32_t denominator = 4;
  std::uint32_t tempo_value = 500'000;  // µs per quarter
};

// A hit more than half a sixteenth before bar 1 makes a pickup bar, as the chart reads one.
bool charts_a_pickup(const score_core::DrumScore& score) { return score.has_pickup(score.beat_ms() / 8.0); }

LeadIn lead_in_of(const score_core::DrumScore& score) {
  LeadIn lead;
  const double measure = std::fmax(score.measure_ms(), 1.0);
  const double rest = std::fmod(static_cast<double>(score.bar_one_ms), measure);
  // Within a tick of a bar line the bar lines already fall where they belong.
  if (!(rest >= 0.5 && measure - rest >= 0.5)) return lead;
  if (!charts_a_pickup(score)) {
    lead.skipped_ms = rest;
    return lead;
  }
  std::uint32_t denominator = std::max<std::uint32_t>(score.time_signature.denominator, 1);
  double per_measure = score.time_signature.numerator;
  double unit = measure / per_measure;
  double units = std::round(rest / unit);
  while (denominator < 64 && (units < 1.0 || units >= per_measure || std::fabs(units * unit - rest) > 0.05 * rest)) {
    denominator *= 2;
    per_measure *= 2.0;
    unit *= 0.5;
    units = std::round(rest / unit);
  }
  units = std::clamp(units, 1.0, std::fmax(per_measure - 1.0, 1.0));
  lead.ms = rest;
  lead.numerator = static_cast<std::uint8_t>(std::min(units, 255.0));
  lead.denominator = denominator;
  lead.ticks = static_cast<std::uint32_t>(std::round(lead.numerator * kTicksPerWhole / denominator));
  const double quarters = static_cast<double>(lead.ticks) / kExportTicksPerBeat;
  lead.tempo_value = std::clamp<std::uint32_t>(base_core::round_saturating<std::uint32_t>(rest * 1000.0 / quarters), 1,
                                               16'777'215);
  return lead;
}

// The tick of a time: through the lead-in at its own pace, then at the score's tempo. A time in
// the part left out (a downbeat played a hair early) lands on the first tick.
base_core::expected<std::uint32_t, MidiError> tick_at(double ms, const LeadIn& lead, float tempo_bpm) {
  double ticks = 0.0;
  ms -= lead.skipped_ms;
  if (lead.ticks > 0 && ms < lead.ms) {
    ticks = std::round(ms / lead.ms * lead.ticks);
  } else {
    const double tempo = std::clamp(static_cast<double>(tempo_bpm), 20.0, 320.0);
    ticks = lead.ticks + std::round(tempo * ((ms - lead.ms) / 60000.0) * 480.0);
  }
  if (!std::isfinite(ticks) || ticks > 4294967295.0) {
    return unexpected(export_error("drum score position exceeds supported MIDI tick bounds"));
  }
  return ticks < 0.0 ? 0u : static_cast<std::uint32_t>(ticks);
}

SmfEvent tempo_meta(std::uint32_t value) {
  SmfEvent e = meta(SmfEventKind::Tempo);
  e.value = value;
  return e;
}

SmfEvent meter_meta(std::uint8_t numerator, std::uint32_t denominator) {
  SmfEvent e = meta(SmfEventKind::TimeSignature);
  e.data[0] = numerator;
  e.data[1] = denominator_power(denominator);
  e.data[2] = 24;
  e.data[3] = 8;
  return e;
}

}  // namespace

base_core::expected<std::uint32_t, MidiError> ms_to_ticks(std::uint64_t ms, float tempo_bpm) {
  return tick_at(static_cast<double>(ms), LeadIn{}, tempo_bpm);
}

void push_delta_event(SmfTrack& track, std::uint64_t previous_tick, std::uint64_t tick, SmfEvent event) {
  std::uint64_t remaining = tick > previous_tick ? tick - previous_tick : 0;
  while (remaining > kMaxSmfDelta) {
    SmfEvent bridge = meta(SmfEventKind::Text);
    bridge.delta = kMaxSmfDelta;
    track.push_back(std::move(bridge));
    remaining -= kMaxSmfDelta;
  }
  event.delta = static_cast<std::uint32_t>(remaining);
  track.push_back(std::move(event));
}

base_core::expected<std::vector<std::uint8_t>, MidiError> export_drum_midi(const score_core::DrumScore& input) {
  score_core::DrumScore score = input;
  score.normalize();
  const float tempo = std::clamp(score.tempo_bpm, 20.0f, 320.0f);
  const auto tempo_value =
      std::clamp<std::uint32_t>(base_core::round_saturating<std::uint32_t>(60'000'000.0f / tempo), 1, 16'777'215);
  const LeadIn lead = lead_in_of(score);
  const auto ticks_of = [&](std::uint64_t ms) { return tick_at(static_cast<double>(ms), lead, tempo); };
  // The conductor's change to the score's meter has to fall inside the file.
  std::uint32_t end_tick = std::max(TRY(ticks_of(score.duration_ms)), lead.ticks);

  std::vector<PendingNote> notes;
  notes.reserve(score.events.size());
  for (const auto& e : score.events) {
    const std::uint32_t start = TRY(ticks_of(e.timestamp_ms));
    const auto end_ms = base_core::checked_add(e.timestamp_ms, e.duration_ms);
    if (!end_ms) return unexpected(export_error("drum note end exceeds the supported time range"));
    if (start == std::numeric_limits<std::uint32_t>::max()) {
      return unexpected(export_error("drum note end exceeds supported MIDI tick bounds"));
    }
    const std::uint32_t end = std::max(TRY(ticks_of(*end_ms)), start + 1);
    end_tick = std::max(end_tick, end);
    const auto key = static_cast<std::uint8_t>(score_core::general_midi_note(e.piece, e.articulation) & 0x7F);
    const auto velocity = static_cast<std::uint8_t>(std::clamp<int>(e.velocity, 1, 127));
    notes.push_back(PendingNote{start, end, key, velocity, true});
  }

  // A note still sounding when its key strikes again ends at that strike; otherwise its note-off
  // would land after the next note-on and cut the later note short.
  std::uint32_t next_start_of_key[128];
  bool key_seen[128] = {};
  for (std::size_t i = notes.size(); i-- > 0;) {
    PendingNote& n = notes[i];
    if (key_seen[n.key] && next_start_of_key[n.key] < n.end) {
      n.end = next_start_of_key[n.key];
      // A strike at the same tick ends this one by itself; an off there would precede its own on.
      if (n.end <= n.start) n.has_off = false;
    }
    key_seen[n.key] = true;
    next_start_of_key[n.key] = n.start;
  }

  std::vector<TimedEvent> timed;
  timed.reserve(notes.size() * 2);
  for (const PendingNote& n : notes) {
    timed.push_back({n.start, 2, note(SmfEventKind::NoteOn, n.key, n.velocity)});
    if (n.has_off) timed.push_back({n.end, 1, note(SmfEventKind::NoteOff, n.key, 0)});
  }
  std::stable_sort(timed.begin(), timed.end(), [](const TimedEvent& a, const TimedEvent& b) {
    if (a.tick != b.tick) return a.tick < b.tick;
    return a.order < b.order;
  });

  SmfTrack drums;
  drums.reserve(timed.size() + 2);
  push_delta_event(drums, 0, 0, meta(SmfEventKind::TrackName, "Drums"));
  std::uint64_t previous = 0;
  for (TimedEvent& t : timed) {
    push_delta_event(drums, previous, t.tick, std::move(t.event));
    previous = t.tick;
  }
  push_delta_event(drums, previous, end_tick, meta(SmfEventKind::EndOfTrack));

  SmfTrack conductor;
  conductor.push_back(meta(SmfEventKind::TrackName, "Tolvane"));
  const SmfEvent meter = meter_meta(score.time_signature.numerator, score.time_signature.denominator);
  std::uint64_t conductor_tick = 0;
  if (lead.ticks > 0) {
    conductor.push_back(tempo_meta(lead.tempo_value));
    conductor.push_back(meter_meta(lead.numerator, lead.denominator));
    push_delta_event(conductor, 0, lead.ticks, tempo_meta(tempo_value));
    conductor.push_back(meter);
    conductor_tick = lead.ticks;
  } else {
    conductor.push_back(tempo_meta(tempo_value));
    conductor.push_back(meter);
  }
  push_delta_event(conductor, conductor_tick, end_tick, meta(SmfEventKind::EndOfTrack));

  const SmfHeader header{SmfFormat::Parallel, SmfTiming{false, kExportTicksPerBeat, SmpteFps::Fps24, 0}};
  const SmfTrack tracks[2] = {std::move(conductor), std::move(drums)};
  auto bytes = encode_smf(header, tracks);
  if (!bytes) return unexpected(export_error(bytes.error()));
  return std::move(bytes).value();
}

}  // namespace midi_core
