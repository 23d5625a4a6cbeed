#include <algorithm>
#include <cmath>

#include "midi_core/drum_import.hpp"

namespace midi_core {

namespace {

const char* fps_name(SmpteFps fps) {
  switch (fps) {
    case SmpteFps::Fps24: return "Fps24";
    case SmpteFps::Fps25: return "Fps25";
    case SmpteFps::Fps29: return "Fps29";
    case SmpteFps::Fps30: return "Fps30";
  }
  return "Fps24";
}

struct TimeSignatureEvent {
  std::uint64_t tick;
  std::uint8_t numerator;
  std::uint8_t denominator_power;
};

}  // namespace

base_core::expected<ParsedMidi, std::string> parse_midi_file(std::span<const std::uint8_t> bytes) {
  using base_core::unexpected;
  auto smf = parse_smf(bytes);
  if (!smf) return unexpected("invalid SMF data: " + to_string(smf.error()));
  const SmfHeader& header = smf->header;
  if (header.format == SmfFormat::Sequential) {
    return unexpected(std::string(
        "SMF format 2 (sequential independent tracks) is not supported; re-export as format 0 or 1"));
  }
  if (header.timing.smpte) {
    return unexpected(std::string("SMPTE timecode division (") + fps_name(header.timing.fps) + ", " +
                      std::to_string(header.timing.subframes) +
                      " subframes) is not supported; only metrical ticks-per-beat files can be imported");
  }
  if (header.timing.ticks_per_beat == 0) return unexpected(std::string("metrical division declares zero ticks per beat"));

  std::vector<std::pair<std::uint64_t, std::uint32_t>> tempos;
  std::vector<TimeSignatureEvent> signatures;
  for (const SmfTrack& track : smf->tracks) {
    std::uint64_t tick = 0;
    for (const SmfEvent& e : track) {
      tick += e.delta;
      if (e.kind == SmfEventKind::Tempo && e.value != 0) tempos.emplace_back(tick, e.value);
      if (e.kind == SmfEventKind::TimeSignature) signatures.push_back({tick, e.data[0], e.data[1]});
    }
  }
  std::stable_sort(tempos.begin(), tempos.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::stable_sort(signatures.begin(), signatures.end(), [](const auto& a, const auto& b) { return a.tick < b.tick; });

  ParsedMidi parsed;
  if (!tempos.empty() && tempos.front().first == 0) {
    std::uint32_t last_at_zero = tempos.front().second;
    for (const auto& [tick, micros] : tempos) {
      if (tick == 0) last_at_zero = micros;
    }
    const double bpm = 60'000'000.0 / static_cast<double>(last_at_zero);
    parsed.initial_bpm = std::isfinite(bpm) ? bpm : 120.0;
  }
  const TempoMap map = build_tempo_map(tempos, header.timing.ticks_per_beat);
  for (const SmfTrack& track : smf->tracks) {
    auto tracks = extract_track_notes(track, map);
    for (auto& t : tracks) parsed.tracks.push_back(std::move(t));
  }
  for (const auto& s : signatures) {
    if (s.tick != 0) break;
    if (s.numerator == 0) {
      parsed.numerator = 4;
      parsed.denominator = 4;
    } else {
      parsed.numerator = s.numerator;
      parsed.denominator = static_cast<std::uint8_t>(1u << std::min<std::uint8_t>(s.denominator_power, 7));
    }
  }
  return parsed;
}

}  // namespace midi_core
