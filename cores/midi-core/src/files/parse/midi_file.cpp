/*
 * Reads a MIDI file into notes timed in seconds, plus the tempo and meter at bar 1. After refusing
 * the timings and formats it cannot place on one timeline, it gathers tempo and meter events from
 * all tracks, since a tempo in one track also times the notes of the others. Only then can the
 * tempo map be built and a second pass extract the notes. Last, the meters decide whether the file
 * opens with a pickup, which moves bar 1 and its tempo.
 */
#include <algorithm>
#include <cmath>

#include "midi_core/drum_import.hpp"
#include "score_core/drum_score.hpp"

namespace midi_core {

namespace {

const char* fps_name(SmpteFps fps) {
  switch (fps) {
    case SmpteFps::Fps24: return "Fps24";
    case SmpteFps::Fps25: return "Fps25";
    case SmpteFps::Fps29: return "Fps29";
    case SmpteFps::Fps30: return "Fps30";
  }
  // Reached only by a value outside the four enumerators.
  return "Fps24";
}

struct TimeSignatureEvent {
  std::uint64_t tick;
  std::uint8_t numerator;
  std::uint8_t denominator_power;
};

// A signature with its denominator resolved: power 3 in the event is 8 here.
struct Meter {
  std::uint64_t tick;
  std::uint8_t numerator;
  std::uint8_t denominator;
};

// A tempo event's microseconds per quarter within the tempos a score holds: a file at 1 us a
// quarter would put every hit at 0 ms under a score of 320 BPM, so its hits and its tempo are
// both read at 320.
std::uint32_t held_tempo_micros(std::uint32_t micros) {
  // At 320 BPM this is 60,000,000 / 320 = 187,500, so an event of 1 us is read as 187,500.
  constexpr auto fastest = static_cast<std::uint32_t>(60'000'000.0 / score_core::kMaxTempoBpm);
  constexpr auto slowest = static_cast<std::uint32_t>(60'000'000.0 / score_core::kMinTempoBpm);
  return std::clamp(micros, fastest, slowest);
}

// A numerator of 0 stands for 4/4.
Meter meter_of(const TimeSignatureEvent& s) {
  if (s.numerator == 0) return {s.tick, 4, 4};
  // The cap at 7 keeps the result at 128 or less; 1 << 8 would be cut to 0 in eight bits.
  return {s.tick, s.numerator, static_cast<std::uint8_t>(1u << std::min<std::uint8_t>(s.denominator_power, 7))};
}

}  // namespace

base_core::expected<ParsedMidi, MidiError> parse_midi_file(std::span<const std::uint8_t> bytes) {
  const auto unexpected = [](std::string text, MidiFault fault = MidiFault::None) {
    return base_core::unexpected(MidiError{MidiError::Kind::Import, std::move(text), fault});
  };
  auto smf = parse_smf(bytes);
  if (!smf) {
    // Only malformed data among a track's events counts as Damaged; a bad header keeps None.
    return unexpected("invalid SMF data: " + to_string(smf.error()),
                      smf.error().kind == SmfError::Kind::Malformed && smf.error().in_track_events ? MidiFault::Damaged
                                                                                                   : MidiFault::None);
  }
  const SmfHeader& header = smf->header;
  if (header.format == SmfFormat::Sequential) {
    return unexpected(std::string(
        "SMF format 2 (sequential independent tracks) is not supported; re-export as format 0 or 1"));
  }
  if (header.timing.smpte) {
    return unexpected(std::string("SMPTE timecode division (") + fps_name(header.timing.fps) + ", " +
                          std::to_string(header.timing.subframes) +
                          " subframes) is not supported; only metrical ticks-per-beat files can be imported",
                      MidiFault::TimedInFrames);
  }
  // The tempo map divides by this value.
  if (header.timing.ticks_per_beat == 0) return unexpected(std::string("metrical division declares zero ticks per beat"));

  std::vector<std::pair<std::uint64_t, std::uint32_t>> tempos;
  std::vector<TimeSignatureEvent> signatures;
  for (const SmfTrack& track : smf->tracks) {
    // Deltas count from the previous event of the same track, so each track starts again at 0. The
    // sum needs 64 bits: 17 of the largest deltas already pass 32.
    std::uint64_t tick = 0;
    for (const SmfEvent& e : track) {
      tick += e.delta;
      // A tempo of 0 is dropped, leaving the earlier tempo in force; clamping would turn it into
      // the fastest one.
      if (e.kind == SmfEventKind::Tempo && e.value != 0) tempos.emplace_back(tick, held_tempo_micros(e.value));
      if (e.kind == SmfEventKind::TimeSignature) signatures.push_back({tick, e.data[0], e.data[1]});
    }
  }
  // Stable, because the last event at a tick wins here and in the tempo map: ties must keep track
  // order, then file order.
  std::stable_sort(tempos.begin(), tempos.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::stable_sort(signatures.begin(), signatures.end(), [](const auto& a, const auto& b) { return a.tick < b.tick; });

  ParsedMidi parsed;
  const auto bpm_of = [](std::uint32_t micros) {
    const double bpm = 60'000'000.0 / static_cast<double>(micros);
    return std::isfinite(bpm) ? bpm : 120.0;
  };
  if (!tempos.empty() && tempos.front().first == 0) {
    // With 500,000 and then 600,000 at tick 0, the score gets 100 BPM, the pace the map also uses
    // from there.
    std::uint32_t last_at_zero = tempos.front().second;
    for (const auto& [tick, micros] : tempos) {
      if (tick == 0) last_at_zero = micros;
    }
    parsed.initial_bpm = bpm_of(last_at_zero);
  }
  const TempoMap map = build_tempo_map(tempos, header.timing.ticks_per_beat);
  for (const SmfTrack& track : smf->tracks) {
    // One SMF track may give several entries, so indices in parsed.tracks need not match the
    // file's tracks.
    auto tracks = extract_track_notes(track, map);
    for (auto& t : tracks) parsed.tracks.push_back(std::move(t));
  }

  // One meter per tick: the last event there counts.
  std::vector<Meter> meters;
  for (const auto& s : signatures) {
    const Meter m = meter_of(s);
    if (!meters.empty() && meters.back().tick == s.tick) meters.back() = m;
    else meters.push_back(m);
  }
  Meter first{0, 4, 4};
  if (!meters.empty() && meters.front().tick == 0) first = meters.front();
  parsed.numerator = first.numerator;
  parsed.denominator = first.denominator;
  // A first measure shorter than the meter after it is a pickup: bar 1, its meter and its tempo
  // start where that measure ends.
  const auto next = std::find_if(meters.begin(), meters.end(), [](const Meter& m) { return m.tick > 0; });
  if (next != meters.end()) {
    const std::uint64_t whole = 4ull * header.timing.ticks_per_beat;
    // Both tests cross-multiply to stay in whole numbers. At 480 ticks per beat, 1/4 followed by
    // 4/4 at tick 480 gives 480 * 4 = 1920 * 1 and 1 * 4 < 4 * 4, a pickup. A change after two
    // full bars fails the first test.
    const bool one_measure = next->tick * first.denominator == whole * first.numerator;
    const bool shorter = std::uint64_t{first.numerator} * next->denominator < std::uint64_t{next->numerator} * first.denominator;
    if (one_measure && shorter) {
      parsed.numerator = next->numerator;
      parsed.denominator = next->denominator;
      parsed.bar_one_s = map.seconds_at(static_cast<double>(next->tick));
      // Starts over from the default, then takes the last tempo up to and including the bar line:
      // a pickup may run at a tempo of its own, which must not become the score's.
      parsed.initial_bpm = 120.0;
      for (const auto& [tick, micros] : tempos) {
        if (tick <= next->tick) parsed.initial_bpm = bpm_of(micros);
      }
    }
  }
  return parsed;
}

}  // namespace midi_core
