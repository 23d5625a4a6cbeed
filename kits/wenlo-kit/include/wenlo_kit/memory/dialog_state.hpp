#pragma once
// Memory entries of the kit's dialogs: the shortcuts dialog's search, the copy control's time,
// the shake start, and the startup dialog's choice carried over a discarded pass.
#include <cstdint>
#include <optional>
#include <string>

#include "wenlo_kit/core/widget_id.hpp"
#include "wenlo_kit/ui/context.hpp"

namespace wenlo_kit::shortcuts {

std::string query_get(Context& ctx, WidgetId dialog);  // empty when absent
// A stored index at or beyond the number of categories counts as none.
std::optional<std::uint64_t> category_get(Context& ctx, WidgetId dialog, std::uint64_t category_count);
// Writes the search text and the category together.
void search_set(Context& ctx, WidgetId dialog, std::string query, std::optional<std::uint64_t> category);
void clear_search(Context& ctx, WidgetId dialog);

}  // namespace wenlo_kit::shortcuts

namespace wenlo_kit::dialog {

std::optional<double> copy_time_get(Context& ctx, WidgetId control);
void copy_time_set(Context& ctx, WidgetId control, double time);
std::optional<double> shake_time_get(Context& ctx, WidgetId dialog);

}  // namespace wenlo_kit::dialog

namespace wenlo_kit::decision {

// The startup dialog's choice (its own type T) under W / "decision".
template <class T>
void state_set(Context& ctx, WidgetId dialog, T choice) {
  ctx.memory().put<T>(dialog.child("decision"), std::move(choice));
}
template <class T>
std::optional<T> state_take(Context& ctx, WidgetId dialog) {
  return ctx.memory().take<T>(dialog.child("decision"));
}

}  // namespace wenlo_kit::decision
