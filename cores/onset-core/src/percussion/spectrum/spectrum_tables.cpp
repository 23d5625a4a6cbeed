/*
 * Precomputes the Hann window, the FFT's cosine and sine factors and its bit-reversed indices, so
 * that transforming a frame needs only lookups.
 */
#include <cmath>

#include "onset_core/spectrum.hpp"

namespace onset_core {

SpectrumTables build_spectrum_tables() {
  SpectrumTables t;
  constexpr float two_pi = 6.2831855f;
  for (std::size_t i = 0; i < kFrameSize; ++i) {
    const float arg = static_cast<float>(i) * two_pi * 0x1p-10f;
    t.hann[i] = 0.5f * (1.0f - std::cos(arg));
  }
  for (std::size_t j = 0; j < kFftSize / 2; ++j) {
    const float arg = static_cast<float>(j) * two_pi * 0x1p-11f;
    t.cos[j] = std::cos(arg);
    t.sin[j] = std::sin(arg);
  }
  for (std::uint32_t k = 0; k < kFftSize; ++k) {
    std::uint32_t r = 0;
    // Mirrors the 11 index bits: k = 3 sets bits 10 and 9, giving 1536.
    for (int bit = 0; bit < 11; ++bit) r |= ((k >> bit) & 1u) << (10 - bit);
    t.bit_reversal[k] = static_cast<std::uint16_t>(r);
  }
  return t;
}

}  // namespace onset_core
