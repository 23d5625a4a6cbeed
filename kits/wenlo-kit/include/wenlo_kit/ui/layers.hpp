#pragma once
// Layers: an order band and an id. Each visible layer is a Dear ImGui window whose display order
// the registry sets every frame; the registry also knows which layer is on top under a point
// and which layer is the top modal one.
#include <cstdint>
#include <optional>
#include <vector>

#include "wenlo_kit/core/geometry.hpp"
#include "wenlo_kit/core/widget_id.hpp"

struct ImGuiWindow;

namespace wenlo_kit {

enum class Order : std::uint8_t { Background, Middle, Foreground, Tooltip, Debug };

struct LayerId {
  Order order = Order::Background;
  WidgetId id;
  static LayerId background();
  constexpr bool operator==(const LayerId&) const = default;
};

class LayerRegistry {
public:
  // A layer shown in this frame. A layer not shown in the frame before starts on top of its band.
  void show(const LayerId& layer, const Rect& rect, bool interactable, ImGuiWindow* window);
  void set_rect(const LayerId& layer, const Rect& rect);
  void move_to_top(const LayerId& layer);
  // Below zero when a is under b, zero when the same, above zero when a is above b.
  int compare(const LayerId& a, const LayerId& b) const;
  bool is_visible(const LayerId& layer) const;  // shown in the last finished frame or this one
  // Top-most interactable layer of the last finished frame under pos, skipping layers that the
  // top modal layer blocks.
  std::optional<LayerId> layer_at(Vec2 pos) const;
  std::optional<Rect> rect_of(const LayerId& layer) const;

  // Modal layers: registrations of this frame; the top one of the previous frame rules.
  // Returns whether layer is the current top modal layer.
  bool register_modal(const LayerId& layer);
  std::optional<LayerId> top_modal() const { return top_modal_; }
  // Widgets of a layer below the top modal layer get no pointer interaction.
  bool allows_interaction(const LayerId& layer) const;

  void begin_frame();
  // Puts the ImGui windows of this frame's layers in display order and ages the registrations.
  void end_frame();

private:
  struct Entry {
    LayerId id;
    Rect rect;
    Rect last_rect;
    bool interactable = true;
    bool shown_this_frame = false;
    bool shown_last_frame = false;
    ImGuiWindow* window = nullptr;
  };
  Entry* find(const LayerId& layer);
  const Entry* find(const LayerId& layer) const;
  int rank(const LayerId& layer) const;

  // Bottom to top within each band; bands compare by Order first.
  std::vector<Entry> entries_;
  std::optional<LayerId> modal_this_frame_;
  std::optional<LayerId> top_modal_;
};

}  // namespace wenlo_kit
