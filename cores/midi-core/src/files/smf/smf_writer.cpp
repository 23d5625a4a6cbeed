/*
 * Encodes a header and its tracks as Standard MIDI File bytes. encode_smf checks the timing and
 * track count, writes the header, then lets put_event fill a separate body for each track, because
 * the chunk's length must stand before its content. Each event gets its full status byte, without
 * running status. An end of track is written only where the caller's events hold one. On an error
 * no bytes are returned.
 */
#include <limits>

#include "midi_core/smf.hpp"

namespace midi_core {

namespace {

// Writes the low n bytes, highest first, and drops anything above them, so callers check the range
// beforehand.
void put_be(std::vector<std::uint8_t>& out, std::uint32_t value, int n) {
  for (int i = n - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Collects groups of seven bits from the low end and emits them in reverse, with the top bit set
// on all but the last: 480 gives the groups 0x60 and 0x03, written as 83 60. The do-while makes
// zero one byte, 00. Four groups hold 28 bits.
void put_vlq(std::vector<std::uint8_t>& out, std::uint32_t value) {
  std::uint8_t groups[4];
  int n = 0;
  do {
    groups[n++] = value & 0x7Fu;
    value >>= 7;
  } while (value != 0 && n < 4);
  for (int i = n - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(groups[i] | (i > 0 ? 0x80u : 0u)));
}

void put_meta(std::vector<std::uint8_t>& out, std::uint8_t type, std::span<const std::uint8_t> data) {
  out.push_back(0xFF);
  out.push_back(type);
  put_vlq(out, static_cast<std::uint32_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
}

// A rejected event may leave its delta in `out`; encode_smf then drops the whole buffer.
base_core::expected<void, std::string> put_event(std::vector<std::uint8_t>& out, const SmfEvent& e) {
  using base_core::unexpected;
  if (e.delta > kMaxSmfDelta) {
    return unexpected("delta time " + std::to_string(e.delta) + " exceeds the largest variable-length value");
  }
  put_vlq(out, e.delta);
  const auto text = std::span(reinterpret_cast<const std::uint8_t*>(e.text.data()), e.text.size());
  switch (e.kind) {
    case SmfEventKind::NoteOff:
    case SmfEventKind::NoteOn:
      if (e.channel > 15 || e.key > 127 || e.velocity > 127) return unexpected(std::string("note data out of range"));
      out.push_back(static_cast<std::uint8_t>((e.kind == SmfEventKind::NoteOn ? 0x90 : 0x80) | e.channel));
      out.push_back(e.key);
      out.push_back(e.velocity);
      return {};
    case SmfEventKind::Tempo: {
      if (e.value > 0xFFFFFF) return unexpected(std::string("tempo value exceeds 24 bits"));
      const std::uint8_t d[3] = {static_cast<std::uint8_t>(e.value >> 16), static_cast<std::uint8_t>(e.value >> 8),
                                 static_cast<std::uint8_t>(e.value)};
      put_meta(out, 0x51, d);
      return {};
    }
    case SmfEventKind::TimeSignature: put_meta(out, 0x58, e.data); return {};
    case SmfEventKind::TrackName: put_meta(out, 0x03, text); return {};
    case SmfEventKind::Text: put_meta(out, 0x01, text); return {};
    case SmfEventKind::EndOfTrack: put_meta(out, 0x2F, {}); return {};
    case SmfEventKind::OtherChannel: {
      // The type comes from the high half of data[0] and the channel from its own field: 0xB0 on
      // channel 9 becomes 0xB9. The upper bound keeps out 0xF0, which is no channel message.
      const std::uint8_t high = e.data[0] & 0xF0u;
      if (high < 0x80 || high > 0xE0 || e.channel > 15 || e.key > 127 || e.velocity > 127) {
        return unexpected(std::string("channel message out of range"));
      }
      out.push_back(static_cast<std::uint8_t>(high | e.channel));
      out.push_back(e.key);
      if (high != 0xC0 && high != 0xD0) out.push_back(e.velocity);
      return {};
    }
    // The reader keeps no payload for these kinds, so there is nothing to write, and a parsed file
    // that holds one cannot be encoded unchanged.
    case SmfEventKind::OtherMeta:
    case SmfEventKind::SysEx: break;
  }
  return unexpected(std::string("event kind cannot be written"));
}

}  // namespace

base_core::expected<std::vector<std::uint8_t>, std::string> encode_smf(const SmfHeader& header,
                                                                      std::span<const SmfTrack> tracks) {
  using base_core::unexpected;
  if (tracks.size() > 0xFFFF) return unexpected(std::string("too many tracks"));
  // The top bit of the division field marks SMPTE timing, so ticks per beat must fit in the 15
  // bits below it.
  if (header.timing.smpte || header.timing.ticks_per_beat == 0 || header.timing.ticks_per_beat > 0x7FFF) {
    return unexpected(std::string("only metrical timing of 1 to 32767 ticks per beat is written"));
  }
  std::vector<std::uint8_t> out = {'M', 'T', 'h', 'd'};
  // Six bytes follow: format, track count and division, two bytes each.
  put_be(out, 6, 4);
  put_be(out, static_cast<std::uint32_t>(header.format), 2);
  put_be(out, static_cast<std::uint32_t>(tracks.size()), 2);
  put_be(out, header.timing.ticks_per_beat, 2);
  std::vector<std::uint8_t> body;
  for (const auto& track : tracks) {
    body.clear();
    for (const auto& event : track) TRY_VOID(put_event(body, event));
    if (body.size() > std::numeric_limits<std::uint32_t>::max()) return unexpected(std::string("track chunk exceeds 4 GiB"));
    out.insert(out.end(), {'M', 'T', 'r', 'k'});
    put_be(out, static_cast<std::uint32_t>(body.size()), 4);
    out.insert(out.end(), body.begin(), body.end());
  }
  return out;
}

}  // namespace midi_core
