#pragma once
// The ten interleaved sample formats an output stream can take, in the output layer's order.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace audio_out_core {

enum class SampleFormat : std::uint8_t { I8, I16, I32, I64, U8, U16, U32, U64, F32, F64 };

inline constexpr std::array<SampleFormat, 10> kSampleFormats = {
    SampleFormat::I8,  SampleFormat::I16, SampleFormat::I32, SampleFormat::I64, SampleFormat::U8,
    SampleFormat::U16, SampleFormat::U32, SampleFormat::U64, SampleFormat::F32, SampleFormat::F64};

// "i8", "i16", ... "f64".
std::string_view sample_format_name(SampleFormat format);
// The names above; "s8", "s16", "s32" and "s64" are read as the signed formats.
std::optional<SampleFormat> parse_sample_format(std::string_view name);
std::size_t sample_bytes(SampleFormat format);

// The C++ sample type of each format.
template <class T>
struct FormatOf;
template <> struct FormatOf<std::int8_t> { static constexpr SampleFormat value = SampleFormat::I8; };
template <> struct FormatOf<std::int16_t> { static constexpr SampleFormat value = SampleFormat::I16; };
template <> struct FormatOf<std::int32_t> { static constexpr SampleFormat value = SampleFormat::I32; };
template <> struct FormatOf<std::int64_t> { static constexpr SampleFormat value = SampleFormat::I64; };
template <> struct FormatOf<std::uint8_t> { static constexpr SampleFormat value = SampleFormat::U8; };
template <> struct FormatOf<std::uint16_t> { static constexpr SampleFormat value = SampleFormat::U16; };
template <> struct FormatOf<std::uint32_t> { static constexpr SampleFormat value = SampleFormat::U32; };
template <> struct FormatOf<std::uint64_t> { static constexpr SampleFormat value = SampleFormat::U64; };
template <> struct FormatOf<float> { static constexpr SampleFormat value = SampleFormat::F32; };
template <> struct FormatOf<double> { static constexpr SampleFormat value = SampleFormat::F64; };

// Calls fn with a value of the format's sample type (its value unused), for one switch per dispatch.
template <class Fn>
decltype(auto) visit_sample_format(SampleFormat format, Fn&& fn) {
  switch (format) {
    case SampleFormat::I8: return fn(std::int8_t{});
    case SampleFormat::I16: return fn(std::int16_t{});
    case SampleFormat::I32: return fn(std::int32_t{});
    case SampleFormat::I64: return fn(std::int64_t{});
    case SampleFormat::U8: return fn(std::uint8_t{});
    case SampleFormat::U16: return fn(std::uint16_t{});
    case SampleFormat::U32: return fn(std::uint32_t{});
    case SampleFormat::U64: return fn(std::uint64_t{});
    case SampleFormat::F32: return fn(float{});
    case SampleFormat::F64: break;
  }
  return fn(double{});
}

}  // namespace audio_out_core
