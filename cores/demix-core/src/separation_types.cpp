/*
 * Passes progress to the caller's callback, keeping stage fractions within 0 to 1, and maps stem
 * names to known kinds.
 */
#include <cmath>

#include "demix_core/separation_types.hpp"

#include "base_core/ascii_text.hpp"

namespace demix_core {

void SeparationOptions::report(const SeparationProgress& record) const {
  // Once cancelled, the callback hears nothing more; an unset pointer and an empty function are
  // both tolerated.
  if (is_cancelled() || !progress || !*progress) return;
  (*progress)(record);
}

void SeparationOptions::report_stage(SeparationStage stage, float fraction) const {
  // Infinity becomes 0 here, not 1, because only finite values reach the clamp.
  const float f = std::isfinite(fraction) ? std::fmin(std::fmax(fraction, 0.0f), 1.0f) : 0.0f;
  report(SeparationProgress{std::nullopt, std::nullopt, f, stage});
}

StemKind parse_stem_name(const std::string& name) {
  const std::string lower = base_core::ascii_lower(name);
  using K = StemKind::Kind;
  if (lower == "vocals") return {K::Vocals, {}};
  if (lower == "drums") return {K::Drums, {}};
  if (lower == "bass") return {K::Bass, {}};
  if (lower == "other") return {K::Other, {}};
  if (lower == "guitar") return {K::Guitar, {}};
  if (lower == "piano" || lower == "keys" || lower == "keyboard") return {K::Piano, {}};
  // Custom keeps the caller's spelling, not the lowered copy: "Strings" stays "Strings".
  return {K::Custom, name};
}

}  // namespace demix_core
