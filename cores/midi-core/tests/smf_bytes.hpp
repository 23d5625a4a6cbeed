/*
 * Byte lists are built from the inside out: cat joins runs of events into one track body, track
 * sets a length in front of it, and file puts the finished chunks behind a header. Nothing is
 * validated, so a test can build a broken file as easily as a sound one.
 */
#pragma once
// Hand-assembled Standard MIDI Files for tests: a header and tracks of raw event bytes.
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace midi_test {

using Bytes = std::vector<std::uint8_t>;

// Writes the low n bytes of v, highest first: 480 in two bytes becomes 0x01 0xE0.
inline void put_be(Bytes& out, std::uint32_t v, int n) {
  for (int i = n - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

inline Bytes header(std::uint16_t format, std::uint16_t tracks, std::uint16_t division) {
  Bytes out = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
  put_be(out, format, 2);
  put_be(out, tracks, 2);
  put_be(out, division, 2);
  return out;
}

inline Bytes track(const Bytes& events) {
  Bytes out = {'M', 'T', 'r', 'k'};
  put_be(out, static_cast<std::uint32_t>(events.size()), 4);
  out.insert(out.end(), events.begin(), events.end());
  return out;
}

inline Bytes file(std::uint16_t format, std::uint16_t division, std::initializer_list<Bytes> tracks) {
  Bytes out = header(format, static_cast<std::uint16_t>(tracks.size()), division);
  for (const Bytes& t : tracks) {
    const Bytes chunk = track(t);
    out.insert(out.end(), chunk.begin(), chunk.end());
  }
  return out;
}

// Delta 0 and the end-of-track event. track does not add it, so a test appends it itself.
inline const Bytes kEnd = {0x00, 0xFF, 0x2F, 0x00};

inline Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace midi_test
