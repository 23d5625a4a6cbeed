/*
 * Keeps the stacking order of layers and finds the one under the pointer. The position in entries_
 * is the order within one Order value, with the last entry on top. During a frame show() and
 * register_modal() collect the new state, while hit tests and modal checks answer from the
 * previous frame, whose set of layers is complete. end_frame() turns the new state into the
 * previous one, so it belongs after the frame's last show().
 */
#include "wenlo_kit/ui/layers.hpp"

#include <algorithm>

#include "imgui.h"
#include "imgui_internal.h"

namespace wenlo_kit {

LayerId LayerId::background() {
  static const WidgetId id = WidgetId::from_string("background");
  return LayerId{Order::Background, id};
}

LayerRegistry::Entry* LayerRegistry::find(const LayerId& layer) {
  for (auto& e : entries_) {
    if (e.id == layer) return &e;
  }
  return nullptr;
}

const LayerRegistry::Entry* LayerRegistry::find(const LayerId& layer) const {
  for (const auto& e : entries_) {
    if (e.id == layer) return &e;
  }
  return nullptr;
}

// An unknown layer gets -1 and so compares below the known ones of its order.
int LayerRegistry::rank(const LayerId& layer) const {
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].id == layer) return static_cast<int>(i);
  }
  return -1;
}

void LayerRegistry::show(const LayerId& layer, const Rect& rect, bool interactable, ImGuiWindow* window) {
  Entry* e = find(layer);
  if (e == nullptr) {
    entries_.push_back(Entry{layer, rect, rect, interactable, true, false, window});
    return;
  }
  // Must be worked out before shown_this_frame is set. A layer that missed a frame returns on top,
  // while a second show() in the same frame leaves the stacking alone.
  const bool reappears = !e->shown_last_frame && !e->shown_this_frame;
  e->rect = rect;
  e->interactable = interactable;
  e->shown_this_frame = true;
  if (window != nullptr) e->window = window;
  // Comes last because it moves the entry, after which e no longer points at this layer.
  if (reappears) move_to_top(layer);
}

void LayerRegistry::set_rect(const LayerId& layer, const Rect& rect) {
  if (Entry* e = find(layer)) e->rect = rect;
}

void LayerRegistry::move_to_top(const LayerId& layer) {
  const int i = rank(layer);
  if (i < 0) return;
  Entry moved = entries_[static_cast<std::size_t>(i)];
  entries_.erase(entries_.begin() + i);
  entries_.push_back(moved);
}

int LayerRegistry::compare(const LayerId& a, const LayerId& b) const {
  if (a.order != b.order) return a.order < b.order ? -1 : 1;
  if (a.id == b.id) return 0;
  const int ra = rank(a);
  const int rb = rank(b);
  return ra < rb ? -1 : (ra > rb ? 1 : 0);
}

bool LayerRegistry::is_visible(const LayerId& layer) const {
  const Entry* e = find(layer);
  return e != nullptr && (e->shown_last_frame || e->shown_this_frame);
}

std::optional<LayerId> LayerRegistry::layer_at(Vec2 pos) const {
  std::optional<LayerId> best;
  for (const auto& e : entries_) {
    // Last frame's rectangle is tested, so a new layer can be hit from its second frame on.
    if (!e.shown_last_frame || !e.interactable || !e.last_rect.contains(pos)) continue;
    if (!allows_interaction(e.id)) continue;
    if (!best || compare(e.id, *best) > 0) best = e.id;
  }
  return best;
}

std::optional<Rect> LayerRegistry::rect_of(const LayerId& layer) const {
  const Entry* e = find(layer);
  if (e == nullptr) return std::nullopt;
  return e->shown_this_frame ? e->rect : e->last_rect;
}

// Records the topmost modal for the next frame but answers for the last one, so a newly opened
// modal gets false in its first frame.
bool LayerRegistry::register_modal(const LayerId& layer) {
  if (!modal_this_frame_ || compare(layer, *modal_this_frame_) > 0) modal_this_frame_ = layer;
  return top_modal_ && *top_modal_ == layer;
}

bool LayerRegistry::allows_interaction(const LayerId& layer) const {
  // The modal itself compares equal and passes, as do layers above it; those below are blocked.
  return !top_modal_ || compare(layer, *top_modal_) >= 0;
}

void LayerRegistry::begin_frame() {}

void LayerRegistry::end_frame() {
  std::vector<const Entry*> shown;
  for (const auto& e : entries_) {
    if (e.shown_this_frame) shown.push_back(&e);
  }
  // The stable sort keeps the stacking from entries_ among layers of equal order.
  std::stable_sort(shown.begin(), shown.end(),
                   [](const Entry* a, const Entry* b) { return a->id.order < b->id.order; });
  if (ImGui::GetCurrentContext() != nullptr) {
    // Going from bottom to top, each call puts its window in front of the earlier ones, so the
    // topmost layer ends up foremost.
    for (const Entry* e : shown) {
      if (e->window != nullptr) ImGui::BringWindowToDisplayFront(e->window);
    }
  }
  for (auto& e : entries_) {
    if (e.shown_this_frame) e.last_rect = e.rect;
    e.shown_last_frame = e.shown_this_frame;
    e.shown_this_frame = false;
  }
  top_modal_ = modal_this_frame_;
  modal_this_frame_.reset();
}

}  // namespace wenlo_kit
