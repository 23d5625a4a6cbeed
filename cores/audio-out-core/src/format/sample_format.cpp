/*
 * Maps sample formats to short names, back again, and to their size in bytes. Parsing compares
 * against the names the first function yields, so the two directions cannot drift apart.
 */
#include "audio_out_core/sample_format.hpp"

namespace audio_out_core {

std::string_view sample_format_name(SampleFormat format) {
  switch (format) {
    case SampleFormat::I8: return "i8";
    case SampleFormat::I16: return "i16";
    case SampleFormat::I32: return "i32";
    case SampleFormat::I64: return "i64";
    case SampleFormat::U8: return "u8";
    case SampleFormat::U16: return "u16";
    case SampleFormat::U32: return "u32";
    case SampleFormat::U64: return "u64";
    case SampleFormat::F32: return "f32";
    case SampleFormat::F64: return "f64";
  }
  // Reached only by a value outside the enumerators.
  return "f64";
}

std::optional<SampleFormat> parse_sample_format(std::string_view name) {
  for (SampleFormat f : kSampleFormats) {
    const std::string_view own = sample_format_name(f);
    if (name == own) return f;
    // Signed formats also answer to an "s" spelling: "s16" gives I16. The size check comes before
    // name[0], so an empty name is never indexed.
    if (own[0] == 'i' && name.size() == own.size() && name[0] == 's' && name.substr(1) == own.substr(1)) return f;
  }
  return std::nullopt;
}

std::size_t sample_bytes(SampleFormat format) {
  return visit_sample_format(format, [](auto sample) { return sizeof(sample); });
}

}  // namespace audio_out_core
