#include <cstring>

#include "decode_state.hpp"

namespace codec_core::detail {
namespace {

template <class T>
T load(const std::uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Conversions of the decoder's native sample kinds; comments give the source formats they cover.
inline float convert_u8(std::uint8_t u) { return static_cast<float>(u) / 128.0f - 1.0f; }  // u8, s8
inline float convert_s16(std::int16_t s) { return static_cast<float>(s) / 32768.0f; }      // s16, u16
inline float convert_s32(std::int32_t s) {                                                  // s/u 24, 32
  return static_cast<float>(static_cast<double>(s) / 2147483648.0);
}
inline float convert_s64(std::int64_t s) { return static_cast<float>(static_cast<double>(s) / 9223372036854775808.0); }
inline float convert_f64(double d) { return static_cast<float>(d); }

template <class T, class Convert>
void interleave(const PacketView& p, float* out, Convert convert) {
  const std::size_t frames = static_cast<std::size_t>(p.frames);
  const std::size_t ch = static_cast<std::size_t>(p.channels);
  if (!p.planar) {
    const std::uint8_t* src = p.planes[0];
    const std::size_t n = frames * ch;
    for (std::size_t i = 0; i < n; ++i) out[i] = convert(load<T>(src + i * sizeof(T)));
    return;
  }
  for (std::size_t c = 0; c < ch; ++c) {
    const std::uint8_t* src = p.planes[c];
    float* dst = out + c;
    for (std::size_t i = 0; i < frames; ++i) dst[i * ch] = convert(load<T>(src + i * sizeof(T)));
  }
}

}  // namespace

void append_interleaved_f32(const PacketView& p, float* out) {
  switch (p.kind) {
    case SampleKind::U8:
      return interleave<std::uint8_t>(p, out, convert_u8);
    case SampleKind::S16:
      return interleave<std::int16_t>(p, out, convert_s16);
    case SampleKind::S32:
      return interleave<std::int32_t>(p, out, convert_s32);
    case SampleKind::S64:
      return interleave<std::int64_t>(p, out, convert_s64);
    case SampleKind::F32:
      return interleave<float>(p, out, [](float f) { return f; });
    case SampleKind::F64:
      return interleave<double>(p, out, convert_f64);
  }
}

}  // namespace codec_core::detail
