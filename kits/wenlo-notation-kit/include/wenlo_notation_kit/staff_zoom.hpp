#pragma once
// The staff zoom: one per-mille number that sizes an engraved score, its presets, the compact
// out / percentage / in control and the Ctrl+wheel (or pinch) gesture over a score.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "wenlo_kit/i18n/translation_catalog.hpp"
#include "wenlo_kit/ui/ui.hpp"

namespace wenlo_notation_kit::staff_zoom {

inline constexpr std::uint16_t kMinZoom = 550;
inline constexpr std::uint16_t kMaxZoom = 2400;
inline constexpr std::uint16_t kDefaultZoom = 1000;
inline constexpr std::array<std::uint16_t, 8> ZOOM_PRESETS{550, 750, 1000, 1250, 1500, 1750, 2000, 2400};

enum class ZoomDirection : std::uint8_t { In, Out };

// clamp(zoom, 550, 2400) / 1000.
float zoom_scale(std::uint32_t zoom);
// The neighbouring preset in that direction (a zoom between presets steps to the next one on
// either side); none at the end of the range.
std::optional<std::uint16_t> step_target(std::uint16_t zoom, ZoomDirection direction);
// The zoom after a gesture factor; factors within 0.0001 of 1 change nothing.
std::uint16_t zoomed_by(std::uint16_t zoom, float factor);
// "125%", or "125 %" with a no-break space in German, French, Spanish and Russian.
std::string percent_text(wenlo_kit::CatalogLanguage language, std::uint16_t zoom);

// One ghost icon button to the neighbouring preset, disabled when there is none; true when
// it changed the zoom.
bool zoom_step_button(wenlo_kit::Ui& ui, std::uint16_t& zoom, ZoomDirection direction);
// Out, percentage (a click resets to 100 %) and in, reading left to right in either layout
// direction; asks for a repaint when the zoom changed.
void staff_zoom_control(wenlo_kit::Ui& ui, std::uint16_t& zoom, std::string_view hover_text);
// Applies this frame's zoom gesture while the pointer is over rect (within the ui's clip),
// and takes the gesture so nothing else reacts to it.
void wheel_zoom(wenlo_kit::Ui& ui, const wenlo_kit::Rect& rect, std::uint16_t& zoom);

}  // namespace wenlo_notation_kit::staff_zoom
