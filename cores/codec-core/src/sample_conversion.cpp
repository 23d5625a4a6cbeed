/*
 * Turns one decoded packet into f32 samples at the end of the caller's vector, interleaved by
 * channel. The packet's sample kind picks one instance of a shared append loop, which pairs the
 * stored type with its conversion. Integers are divided by half their range, so full scale lands
 * within -1 to 1; floats are not clamped.
 */
#include <cstring>

#include "decode_state.hpp"

namespace codec_core::detail {
namespace {

template <class T>
T load(const std::uint8_t* p) {
  T v;
  // Copying the bytes allows a plane pointer of any alignment and avoids type punning.
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Conversions of the decoder's native sample kinds; comments give the source formats they cover.
inline float convert_u8(std::uint8_t u) { return static_cast<float>(u) / 128.0f - 1.0f; }  // u8, s8
inline float convert_s16(std::int16_t s) { return static_cast<float>(s) / 32768.0f; }      // s16, u16
inline float convert_s32(std::int32_t s) {                                                  // s/u 24, 32
  // The most negative value gives exactly -1, while 2147483647 rounds up to 1.0f.
  return static_cast<float>(static_cast<double>(s) / 2147483648.0);
}
inline float convert_s64(std::int64_t s) { return static_cast<float>(static_cast<double>(s) / 9223372036854775808.0); }
inline float convert_f32(float f) { return f; }
inline float convert_f64(double d) { return static_cast<float>(d); }

template <class T, float (*Convert)(T)>
void append_as(const PacketView& p, std::vector<float>& vector) {
  const auto frames = static_cast<std::size_t>(p.frames);
  const auto ch = static_cast<std::size_t>(p.channels);
  const std::size_t start = vector.size();
  vector.resize(start + frames * ch);  // within the reserved capacity
  // Taken after the resize, which may move the storage.
  float* out = vector.data() + start;
  if (!p.planar) {
    const std::uint8_t* src = p.planes[0];
    for (std::size_t i = 0; i < frames * ch; ++i) out[i] = Convert(load<T>(src + i * sizeof(T)));
    return;
  }
  for (std::size_t c = 0; c < ch; ++c) {
    const std::uint8_t* src = p.planes[c];
    // Channel c fills every ch-th slot from c: in stereo, frame 3 of channel 1 goes to out[7].
    float* dst = out + c;
    for (std::size_t i = 0; i < frames; ++i) dst[i * ch] = Convert(load<T>(src + i * sizeof(T)));
  }
}

}  // namespace

void append_interleaved_f32(const PacketView& p, std::vector<float>& out) {
  switch (p.kind) {
    case SampleKind::U8:
      return append_as<std::uint8_t, convert_u8>(p, out);
    case SampleKind::S16:
      return append_as<std::int16_t, convert_s16>(p, out);
    case SampleKind::S32:
      return append_as<std::int32_t, convert_s32>(p, out);
    case SampleKind::S64:
      return append_as<std::int64_t, convert_s64>(p, out);
    case SampleKind::F32:
      return append_as<float, convert_f32>(p, out);
    case SampleKind::F64:
      return append_as<double, convert_f64>(p, out);
  }
}

}  // namespace codec_core::detail
