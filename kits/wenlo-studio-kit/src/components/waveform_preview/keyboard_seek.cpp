/*
 * Turns this frame's key presses on the focused waveform into a new position. It takes the
 * response that waveform_preview_ui returned, so it runs after that call, and leaves storing the
 * result to the caller.
 */
#include <algorithm>

#include "wenlo_kit/theme/theme_apply.hpp"
#include "wenlo_studio_kit/waveform_preview.hpp"

namespace wenlo_studio_kit::waveform_preview {

using namespace wenlo_kit;

std::optional<std::uint64_t> keyboard_seek(const WaveformOutput& output, Ui& ui, std::uint64_t position_ms,
                                           std::uint64_t total_ms) {
  const Response& r = output.response;
  if (!ui.is_enabled() || !r.sense.interactive()) return std::nullopt;
  Context& ctx = ui.ctx();
  // Focus is given before it is tested, so keys arriving in the same frame as the click already
  // count.
  if (r.clicked_with(PointerButton::Primary) || r.dragged()) ctx.focus().give(r.id);
  if (!ctx.focus().is_focused(r.id)) return std::nullopt;
  ctx.focus().set_filter(r.id, FocusFilter{false, true, false, false});
  const Theme t = theme::of_ui(ui);
  ui.painter().rect_stroke(r.rect, CornerRadius::same(9), Stroke{1.0f, t.accent_strong}, StrokeKind::Inside);

  std::uint64_t position = position_ms;
  bool matched = false;
  auto& events = ctx.input().events_mut();
  for (auto it = events.begin(); it != events.end();) {
    const Event& e = *it;
    const Modifiers& m = e.modifiers;
    // Presses with Ctrl, Command or Alt+Shift stay in the list for other handlers.
    const bool candidate = e.kind == Event::Kind::Key && e.pressed && !m.ctrl && !m.command && !(m.alt && m.shift);
    bool used = false;
    if (candidate) {
      const std::uint64_t step = m.shift ? 1000 : m.alt ? 1 : 10;
      switch (e.key) {
        // Comparing first avoids unsigned wrap-around: from 5 a step of 10 gives 0.
        case Key::ArrowLeft: position = position > step ? position - step : 0; used = true; break;
        case Key::ArrowRight: position = std::min(position + step, total_ms); used = true; break;
        case Key::Home: used = !m.shift && !m.alt; if (used) position = 0; break;
        case Key::End: used = !m.shift && !m.alt; if (used) position = total_ms; break;
        default: break;
      }
    }
    if (used) {
      matched = true;
      // Erasing ends the life of e and m; the loop goes on from the returned iterator.
      it = events.erase(it);
    } else {
      ++it;
    }
  }
  // A match counts even without movement: Home at 0 returns 0, not none.
  return matched ? std::optional(position) : std::nullopt;
}

}  // namespace wenlo_studio_kit::waveform_preview
