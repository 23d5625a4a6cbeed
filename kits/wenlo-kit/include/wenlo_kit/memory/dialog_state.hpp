#pragma once
// Memory entries of the kit's dialogs: the shortcuts dialog's search, the copy control's time,
// and the shake start.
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
