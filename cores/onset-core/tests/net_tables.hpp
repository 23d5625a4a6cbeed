#pragma once
// Weight tables made in the tests: a net that ignores its patch, so what it names follows from its
// biases and decisions alone.
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "onset_core/hit_net.hpp"

namespace net_tables {

inline void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline void put_f32(std::vector<std::uint8_t>& out, float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, 4);
  put_u32(out, bits);
}

// flatten, then dense 1920 -> 12 with zero weights: every patch gives `bias` as its logits.
inline std::vector<std::uint8_t> constant_table(const onset_core::NetOutputs& bias,
                                                const std::array<float, onset_core::kNetClassCount>& decisions) {
  std::vector<std::uint8_t> t{'T', 'V', 'H', 'N'};
  for (std::uint32_t v : {1u, 1u, 48u, 40u, 2u}) put_u32(t, v);
  put_u32(t, 5);
  put_u32(t, 4);
  put_u32(t, 1920);
  put_u32(t, 12);
  for (std::size_t i = 0; i < 12 * 1920; ++i) put_f32(t, 0.0f);
  for (float b : bias) put_f32(t, b);
  for (float d : decisions) put_f32(t, d);
  for (char c : {'N', 'H', 'V', 'T'}) t.push_back(static_cast<std::uint8_t>(c));
  return t;
}

// Kick, snare and closed hat at every candidate.
inline std::vector<std::uint8_t> all_fire_table() {
  return constant_table({3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {-5, -5, -5, -5, -5, -5});
}

}  // namespace net_tables
