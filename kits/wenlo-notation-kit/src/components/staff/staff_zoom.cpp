/*
 * Keeps a score's size as one per-mille number that the caller owns and passes in by reference,
 * and changes it by preset steps, by a reset or by a gesture factor. Pure functions hold the
 * arithmetic; the Ui functions draw the buttons or read the pointer and write the result back.
 * Scale and percentage come from the clamped number, so a stored 100 acts and reads as 550.
 */
#include "wenlo_notation_kit/staff_zoom.hpp"

#include <algorithm>
#include <cmath>

#include "wenlo_kit/components/icon_button.hpp"
#include "wenlo_kit/components/tooltip.hpp"
#include "wenlo_kit/i18n/kit_catalog.hpp"
#include "wenlo_kit/i18n/language.hpp"
#include "wenlo_kit/i18n/number_text.hpp"

namespace wenlo_notation_kit::staff_zoom {

using namespace wenlo_kit;

namespace {

constexpr IconCode kZoomInIcon = 44;
constexpr IconCode kZoomOutIcon = 45;

std::uint16_t clamped(std::uint32_t zoom) { return static_cast<std::uint16_t>(std::clamp<std::uint32_t>(zoom, kMinZoom, kMaxZoom)); }

}  // namespace

float zoom_scale(std::uint32_t zoom) { return static_cast<float>(clamped(zoom)) / 1000.0f; }

// Compares the raw zoom, not the clamped one, so a number outside the range steps back to its
// nearest end: 500 goes in to 550, 3000 goes out to 2400. The strict comparisons keep a preset
// from being its own neighbour and rely on ZOOM_PRESETS being in ascending order.
std::optional<std::uint16_t> step_target(std::uint16_t zoom, ZoomDirection direction) {
  if (direction == ZoomDirection::In) {
    for (std::uint16_t p : ZOOM_PRESETS) {
      if (p > zoom) return p;
    }
    return std::nullopt;
  }
  for (auto it = ZOOM_PRESETS.rbegin(); it != ZOOM_PRESETS.rend(); ++it) {
    if (*it < zoom) return *it;
  }
  return std::nullopt;
}

std::uint16_t zoomed_by(std::uint16_t zoom, float factor) {
  if (!std::isfinite(factor) || std::abs(factor - 1.0f) <= 0.0001f) return zoom;
  // The product is clamped as a double before the cast, because converting a negative or too large
  // floating-point value to an integer is undefined. 2000 by 2.0 gives 4000, then 2400.
  const double z = std::round(static_cast<double>(factor) * (clamped(zoom) / 1000.0) * 1000.0);
  return clamped(static_cast<std::uint32_t>(std::clamp(z, 0.0, 65535.0)));
}

std::string percent_text(CatalogLanguage language, std::uint16_t zoom) {
  const auto percent = static_cast<std::uint32_t>(std::lround(clamped(zoom) / 1000.0 * 100.0));
  return format_percent(language, percent);
}

bool zoom_step_button(Ui& ui, std::uint16_t& zoom, ZoomDirection direction) {
  const bool in = direction == ZoomDirection::In;
  const std::optional<std::uint16_t> target = step_target(zoom, direction);
  const CatalogLanguage language = i18n::window::current_language(ui.ctx());
  IconButton button;
  button.label = i18n::kit_translate(language, in ? "zoom.in" : "zoom.out");
  button.icon = in ? kZoomInIcon : kZoomOutIcon;
  // Disabled for this one widget only.
  const bool was_enabled = ui.is_enabled();
  // The target is fixed before drawing, so the state the button shows and the effect of its click
  // agree.
  if (!target) ui.disable();
  const Response r = icon_button::show(ui, button);
  ui.restore_enabled(was_enabled);
  if (target && r.clicked()) {
    zoom = *target;
    return true;
  }
  return false;
}

void staff_zoom_control(Ui& ui, std::uint16_t& zoom, std::string_view hover_text) {
  const std::uint16_t at_entry = zoom;
  const CatalogLanguage language = i18n::window::current_language(ui.ctx());
  const bool right_to_left = ui.layout().main_dir == Direction::RightToLeft;
  // Reads zoom when it runs, so a step by the button before it already shows in this frame's text.
  const auto percent = [&] {
    const std::string text = percent_text(language, zoom);
    Button b = Button::ghost(text);
    b.min_width = 48.0f;
    const Response r = b.show(ui);
    if (!hover_text.empty()) show_hover_tooltip(ui, r, hover_text);
    if (r.clicked()) zoom = kDefaultZoom;
  };
  // A right-to-left row places its first widget rightmost, so "in" is added first to end up on the
  // right.
  if (right_to_left) {
    zoom_step_button(ui, zoom, ZoomDirection::In);
    percent();
    zoom_step_button(ui, zoom, ZoomDirection::Out);
  } else {
    zoom_step_button(ui, zoom, ZoomDirection::Out);
    percent();
    zoom_step_button(ui, zoom, ZoomDirection::In);
  }
  // Widgets drawn before the change still show the old zoom; another frame brings them up to date.
  if (zoom != at_entry) ui.ctx().request_repaint();
}

void wheel_zoom(Ui& ui, const Rect& rect, std::uint16_t& zoom) {
  FrameInput& input = ui.ctx().input();
  const std::optional<Vec2> pointer = input.latest_pos();
  // Leaving before the gesture is consumed keeps it available to whatever else is under the
  // pointer.
  if (!pointer || !rect.intersect(ui.clip_rect()).contains(*pointer)) return;
  const float factor = input.zoom_delta();
  if (std::abs(factor - 1.0f) <= 0.0001f) return;
  zoom = zoomed_by(zoom, factor);
  // Taken even when the zoom is already at its limit and did not move.
  input.consume_zoom();
}

}  // namespace wenlo_notation_kit::staff_zoom
