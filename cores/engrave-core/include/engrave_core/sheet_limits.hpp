#pragma once
// How long a score the drum sheet engraves.
#include <cstdint>

namespace engrave_core {

// 2,500 systems, 500 pages, tens of MB of content. Longer scores come from stray hits (a MIDI
// event hours in) rather than music, and would exhaust memory before any page is written.
inline constexpr std::uint64_t kMaxSheetMeasures = 10000;

}  // namespace engrave_core
