/*
 * Handles 8-bit colours whose channels are stored already multiplied by alpha. Straight-alpha
 * input is converted on the way in, fading scales the channels together with alpha, and to_imgui
 * converts back to straight alpha before packing.
 */
#include "wenlo_kit/core/color.hpp"

#include <algorithm>
#include <cmath>

namespace wenlo_kit {

namespace {
std::uint8_t scale(std::uint8_t c, float f) {
  return static_cast<std::uint8_t>(std::lround(static_cast<float>(c) * f));
}
}  // namespace

Color32 Color32::from_rgba_unmultiplied(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  if (a == 255) return {r, g, b, 255};
  if (a == 0) return {};
  // A red of 200 at alpha 128 is stored as 100. Converting back gives 199, so a round trip can
  // lose a little.
  const float f = static_cast<float>(a) / 255.0f;
  return {scale(r, f), scale(g, f), scale(b, f), a};
}

Color32 Color32::gamma_multiply(float factor) const {
  // The negated test also sends NaN back unchanged. Factors of 1 or more never brighten, and
  // negative ones count as 0.
  if (!(factor < 1.0f)) return *this;
  const float f = std::max(factor, 0.0f);
  return {scale(r, f), scale(g, f), scale(b, f), scale(a, f)};
}

namespace {
float linear_from_srgb(std::uint8_t s) {
  const float v = static_cast<float>(s);
  return s <= 10 ? v / 3294.6f : std::pow((v + 14.025f) / 269.025f, 2.4f);
}
// Rounds by adding a half and truncating, as the conversion back from linear light always has.
std::uint8_t srgb_from_linear(float l) {
  if (!(l > 0.0f)) return 0;
  if (l <= 0.0031308f) return static_cast<std::uint8_t>(3294.6f * l + 0.5f);
  if (l <= 1.0f) return static_cast<std::uint8_t>(269.025f * std::pow(l, 1.0f / 2.4f) - 14.025f + 0.5f);
  return 255;
}
}  // namespace

Color32 Color32::linear_multiply(float factor) const {
  if (!(factor < 1.0f)) return *this;
  const float f = std::max(factor, 0.0f);
  // Alpha is scaled directly, since the sRGB curve applies to the colour channels only.
  const float alpha = static_cast<float>(a) / 255.0f * f;
  return {srgb_from_linear(linear_from_srgb(r) * f), srgb_from_linear(linear_from_srgb(g) * f),
          srgb_from_linear(linear_from_srgb(b) * f), static_cast<std::uint8_t>(alpha * 255.0f + 0.5f)};
}

Color32 Color32::to_unmultiplied() const {
  if (a == 255 || a == 0) return a == 0 ? Color32{} : *this;
  auto un = [&](std::uint8_t c) {
    const long v = std::lround(static_cast<float>(c) * 255.0f / static_cast<float>(a));
    // A channel can be larger than alpha, and the division then overshoots: 200 at alpha 100 gives
    // 510, which must be clamped before the narrowing cast.
    return static_cast<std::uint8_t>(std::clamp<long>(v, 0, 255));
  };
  return {un(r), un(g), un(b), a};
}

std::uint32_t Color32::to_imgui() const {
  const Color32 s = to_unmultiplied();
  // Red sits in the lowest byte and alpha in the highest, so opaque red is 0xFF0000FF.
  return static_cast<std::uint32_t>(s.r) | (static_cast<std::uint32_t>(s.g) << 8) |
         (static_cast<std::uint32_t>(s.b) << 16) | (static_cast<std::uint32_t>(s.a) << 24);
}

}  // namespace wenlo_kit
