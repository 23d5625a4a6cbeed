/*
 * Parses a Standard MIDI File held in memory into a header and tracks of events, and stops at the
 * first fault with an SmfError. parse_smf checks the header, then steps from chunk to chunk by
 * their lengths and gives each MTrk body to read_track, which decodes it with the helpers above
 * it. All tracks draw on one event budget, so the limit holds for the whole file.
 */
#include <cstdio>
#include <string_view>

#include "midi_core/smf.hpp"

namespace midi_core {

std::string to_string(const SmfError& error) {
  return (error.kind == SmfError::Kind::Invalid ? "invalid midi: " : "malformed midi: ") + error.detail;
}

namespace {

using base_core::unexpected;

unexpected<SmfError> invalid(std::string detail) { return unexpected(SmfError{SmfError::Kind::Invalid, std::move(detail)}); }
unexpected<SmfError> malformed(std::string detail) {
  return unexpected(SmfError{SmfError::Kind::Malformed, std::move(detail)});
}

std::string hex_byte(std::uint8_t b) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", b);
  return buf;
}

// Forward-only reader over borrowed bytes, which must outlive it. None of its reads checks bounds:
// callers test at_end() or left() first.
class Cursor {
public:
  explicit Cursor(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::size_t left() const { return bytes_.size() - pos_; }
  bool at_end() const { return pos_ >= bytes_.size(); }
  std::uint8_t peek() const { return bytes_[pos_]; }
  std::uint8_t take() { return bytes_[pos_++]; }
  std::span<const std::uint8_t> take_span(std::size_t n) {
    auto s = bytes_.subspan(pos_, n);
    pos_ += n;
    return s;
  }
  // Big-endian, for n up to 4: the bytes 01 E0 give (1 << 8) | 0xE0 = 480. A larger n would shift
  // the first bytes out.
  std::uint32_t take_be(int n) {
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | take();
    return v;
  }

private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

constexpr std::string_view kTruncatedEvent = "track chunk ends inside an event";

// Each byte adds seven bits, and a set top bit says another byte follows: 83 60 gives (3 << 7) |
// 0x60 = 480. Four bytes fill at most 28 bits, so the value cannot overflow.
base_core::expected<std::uint32_t, SmfError> read_vlq(Cursor& c) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) {
    if (c.at_end()) return malformed(std::string(kTruncatedEvent));
    const std::uint8_t b = c.take();
    value = (value << 7) | (b & 0x7Fu);
    if ((b & 0x80u) == 0) return value;
  }
  return malformed("variable-length value is longer than 4 bytes");
}

base_core::expected<std::uint8_t, SmfError> read_data_byte(Cursor& c) {
  if (c.at_end()) return malformed(std::string(kTruncatedEvent));
  const std::uint8_t b = c.take();
  if (b & 0x80u) return malformed("status byte " + hex_byte(b) + " where a data byte belongs");
  return b;
}

// Expects the 0xFF to be consumed and the delta to be set in `event`. The whole payload is taken
// even for types not decoded here, which leaves the cursor on the next event.
base_core::expected<SmfEvent, SmfError> read_meta(Cursor& c, SmfEvent event) {
  if (c.at_end()) return malformed(std::string(kTruncatedEvent));
  const std::uint8_t type = c.take();
  const std::uint32_t length = TRY(read_vlq(c));
  if (length > c.left()) return malformed("meta event length " + std::to_string(length) + " runs past the chunk");
  const auto data = c.take_span(length);
  event.kind = SmfEventKind::OtherMeta;
  // A payload longer than needed is accepted and its tail ignored; a shorter one leaves the event
  // as OtherMeta. For tempo, 07 A1 20 gives 500000 µs per quarter, which is 120 BPM.
  if (type == 0x51 && length >= 3) {
    event.kind = SmfEventKind::Tempo;
    event.value = (std::uint32_t{data[0]} << 16) | (std::uint32_t{data[1]} << 8) | data[2];
  } else if (type == 0x58 && length >= 4) {
    event.kind = SmfEventKind::TimeSignature;
    for (int i = 0; i < 4; ++i) event.data[i] = data[i];
  } else if (type == 0x2F) {
    event.kind = SmfEventKind::EndOfTrack;
  }
  return event;
}

// `budget` is what the file may still hold of events; a track that would pass it stops there.
base_core::expected<SmfTrack, SmfError> read_track(std::span<const std::uint8_t> chunk, std::uint64_t& budget) {
  Cursor c(chunk);
  SmfTrack track;
  // Zero means no channel status seen yet; it cannot clash with a real status, whose top bit is
  // set. Each track starts without one.
  std::uint8_t running = 0;
  while (!c.at_end()) {
    if (budget == 0) return invalid("the file holds more than " + std::to_string(kMaxSmfEvents) + " events");
    --budget;
    SmfEvent event;
    event.delta = TRY(read_vlq(c));
    if (c.at_end()) return malformed(std::string(kTruncatedEvent));
    // Only peeked, because under running status this byte is already the first data byte and must
    // stay for read_data_byte.
    std::uint8_t status = c.peek();
    if (status & 0x80u) {
      c.take();
    } else if (running != 0) {
      status = running;
    } else {
      return malformed("data byte " + hex_byte(status) + " without a running status");
    }
    if (status == 0xFF) {
      // Running status is kept across meta and system exclusive events: writers in the wild rely on it.
      event = TRY(read_meta(c, std::move(event)));
      const bool end = event.kind == SmfEventKind::EndOfTrack;
      track.push_back(std::move(event));
      // Bytes after the end of track are ignored; parse_smf has already stepped past the whole
      // chunk.
      if (end) break;
      continue;
    }
    if (status == 0xF0 || status == 0xF7) {
      const std::uint32_t length = TRY(read_vlq(c));
      if (length > c.left()) return malformed("system exclusive length " + std::to_string(length) + " runs past the chunk");
      c.take_span(length);
      event.kind = SmfEventKind::SysEx;
      track.push_back(std::move(event));
      continue;
    }
    // What is left here is F1 to F6 and F8 to FE, which have no place in a file's track.
    if (status >= 0xF0) return malformed("unexpected status byte " + hex_byte(status));
    // Only channel messages reach this line, so only they set the running status.
    running = status;
    const std::uint8_t high = status & 0xF0u;
    event.channel = status & 0x0Fu;
    // Keeps the message type for OtherChannel events; put_event in the writer rebuilds the status
    // byte from it.
    event.data[0] = high;
    event.key = TRY(read_data_byte(c));
    // Program change and channel pressure carry a single data byte. Reading a second would swallow
    // the start of the next event.
    if (high != 0xC0 && high != 0xD0) event.velocity = TRY(read_data_byte(c));
    // A note-on with velocity 0 stays a NoteOn here; extract_track_notes treats it as a release.
    event.kind = high == 0x80 ? SmfEventKind::NoteOff : high == 0x90 ? SmfEventKind::NoteOn : SmfEventKind::OtherChannel;
    track.push_back(std::move(event));
  }
  return track;
}

}  // namespace

base_core::expected<SmfFile, SmfError> parse_smf(std::span<const std::uint8_t> bytes) {
  Cursor c(bytes);
  if (c.left() < 8 || std::string_view(reinterpret_cast<const char*>(bytes.data()), 4) != "MThd") {
    return invalid("missing MThd header chunk");
  }
  c.take_span(4);
  const std::uint32_t header_length = c.take_be(4);
  if (header_length < 6) return invalid("header chunk of " + std::to_string(header_length) + " bytes is too short");
  if (header_length > c.left()) return malformed("header chunk length " + std::to_string(header_length) + " runs past the file");
  // A separate cursor over the declared length lets a header longer than six bytes pass, with its
  // extra bytes skipped.
  auto header = Cursor(c.take_span(header_length));
  const std::uint32_t format = header.take_be(2);
  const std::uint32_t track_count = header.take_be(2);
  const std::uint8_t division_high = header.take();
  const std::uint8_t division_low = header.take();

  SmfFile file;
  if (format > 2) return invalid("unknown format " + std::to_string(format));
  file.header.format = static_cast<SmfFormat>(format);
  if (division_high & 0x80u) {
    // The high byte is the negated frame rate in two's complement: 0xE7 is -25, so 25 frames per
    // second.
    const int fps = -static_cast<int>(static_cast<std::int8_t>(division_high));
    auto& t = file.header.timing;
    t.smpte = true;
    t.subframes = division_low;
    switch (fps) {
      case 24: t.fps = SmpteFps::Fps24; break;
      case 25: t.fps = SmpteFps::Fps25; break;
      case 29: t.fps = SmpteFps::Fps29; break;
      case 30: t.fps = SmpteFps::Fps30; break;
      default: return invalid("unknown SMPTE frame rate " + std::to_string(fps));
    }
  } else {
    file.header.timing.ticks_per_beat = static_cast<std::uint16_t>((division_high << 8) | division_low);
  }

  std::uint64_t budget = kMaxSmfEvents;
  // Counts the tracks read, not the chunks, so alien chunks do not use up the declared number.
  // Whatever follows the last declared track is not looked at.
  while (file.tracks.size() < track_count) {
    if (c.left() < 8) {
      return malformed("file declares " + std::to_string(track_count) + " tracks but ends after " +
                       std::to_string(file.tracks.size()));
    }
    const auto id = c.take_span(4);
    const std::uint32_t length = c.take_be(4);
    if (length > c.left()) {
      return malformed("chunk length " + std::to_string(length) + " exceeds the " + std::to_string(c.left()) +
                       " bytes left");
    }
    const auto chunk = c.take_span(length);
    if (std::string_view(reinterpret_cast<const char*>(id.data()), 4) != "MTrk") continue;  // alien chunk
    auto track = read_track(chunk, budget);
    if (!track) {
      SmfError fault = std::move(track).error();
      // Lets a caller tell a fault inside a track's events from one in the header or chunk layout.
      fault.in_track_events = true;
      return unexpected(std::move(fault));
    }
    file.tracks.push_back(std::move(*track));
  }
  return file;
}

}  // namespace midi_core
