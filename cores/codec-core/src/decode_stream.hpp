#pragma once
// Probe a byte source among the accepted containers and run the packet loop over its default track.
#include <optional>
#include <string>

#include "byte_source.hpp"
#include "codec_core/decode.hpp"

namespace codec_core::detail {

DecodeResult decode_stream(ByteSource& source, const std::optional<std::string>& extension_hint,
                           const DecodeLimits& limits);

}  // namespace codec_core::detail
