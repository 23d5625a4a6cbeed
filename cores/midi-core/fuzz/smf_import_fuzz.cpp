// libFuzzer entry: any byte string must import or fail with a text, never crash, hang or blow up memory.
#include <cstddef>
#include <cstdint>
#include <span>

#include "midi_core/drum_export.hpp"
#include "midi_core/drum_import.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  auto score = midi_core::midi_to_drum_score(bytes, "fuzz");
  if (score) {
    // Whatever imports must also export or fail cleanly.
    auto exported = midi_core::export_drum_midi(*score);
    if (exported) (void)midi_core::midi_to_drum_score(*exported, "again");
  }
  return 0;
}
