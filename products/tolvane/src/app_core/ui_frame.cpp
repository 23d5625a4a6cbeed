/*
 * Carries the UI state through a frame that may take several drawing passes. begin_pass moves
 * live_ into drawn_, draw_pass lets the view change it and record actions, and finish moves it
 * back and hands the actions over. Between begin and finish live_ is only a blank state, so toasts
 * must be pushed or expired outside that span.
 */
#include "tolvane_app_core/ui_frame.hpp"

#include <algorithm>
#include <utility>

#include "base_core/numeric.hpp"

namespace tolvane_app_core {
namespace {

// What the shell draws straight from the UiState. The views change it while they draw, after
// the parts it moves were drawn, so a change shows only in another frame.
std::uint64_t shell_picture(const UiState& s) {
  std::uint64_t h = 1469598103934665603ull;
  auto mix = [&](std::uint64_t v) { h = (h ^ v) * 1099511628211ull; };
  mix(static_cast<std::uint64_t>(s.modal));
  mix(s.startup_shown);
  mix(s.parked_request.has_value());
  // The ids make one toast replacing another count as a change even when the number stays the
  // same.
  for (const Toast& t : s.toasts) mix(t.id);
  mix(s.toasts.size());
  return h;
}

}  // namespace

void UiFrame::begin_pass(std::uint32_t index) {
  // Later passes of an open frame keep the state and the actions gathered so far.
  if (index != 0 && open_) return;
  picture_ = shell_picture(live_);
  drawn_ = std::exchange(live_, UiState{});
  actions_.clear();
  repaint_ = false;
  open_ = true;
}

void UiFrame::draw_pass(const std::function<bool(UiState&, ActionList&)>& draw) {
  ActionList recorded;
  // The draw call stands first so that an earlier repaint request cannot short-circuit it.
  if (draw) repaint_ = draw(drawn_, recorded) || repaint_;
  for (auto& action : recorded) actions_.push_back(std::move(action));
}

ActionList UiFrame::finish(bool& repaint) {
  open_ = false;
  live_ = std::exchange(drawn_, UiState{});
  ActionList finished = std::exchange(actions_, ActionList{});
  // This runs after live_ is restored, so it compares the state as drawn with the picture taken at
  // the start.
  repaint = std::exchange(repaint_, false) || !finished.empty() || shell_picture(live_) != picture_;
  return finished;
}

void UiFrame::push_toast(std::string text, ToastLevel level, Instant now) {
  toast_counter_ = base_core::saturating_add<std::uint64_t>(toast_counter_, 1);
  auto& toasts = live_.toasts;
  if (toasts.size() >= kMaxToasts)
    toasts.erase(toasts.begin(), toasts.begin() + static_cast<std::ptrdiff_t>(toasts.size() - kMaxToasts + 1));
  toasts.push_back(Toast{std::move(text), now, toast_counter_, level});
}

std::optional<Instant> UiFrame::expire_toasts(Instant now) {
  auto& toasts = live_.toasts;
  std::erase_if(toasts, [&](const Toast& t) { return now - t.created >= kToastLifetime; });
  if (toasts.empty()) return std::nullopt;
  Instant first = toasts.front().created;
  for (const Toast& t : toasts) first = std::min(first, t.created);
  // A toast goes at exactly this moment, so a wake-up then will remove it.
  return first + kToastLifetime;
}

bool UiFrame::retitle(std::string title) {
  if (title == title_) return false;
  title_ = std::move(title);
  return true;
}

}  // namespace tolvane_app_core
