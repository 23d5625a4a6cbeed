/*
 * Keeps small per-dialog values, such as search text, category and two time values, in the
 * Context's memory under child ids, so separate dialogs and controls do not share them.
 */
#include "wenlo_kit/memory/dialog_state.hpp"

#include <cmath>
#include <utility>

namespace wenlo_kit::shortcuts {

namespace {
WidgetId query_id(WidgetId dialog) { return dialog.child("dk-sc-query"); }
WidgetId category_id(WidgetId dialog) { return dialog.child("dk-sc-cat"); }
}  // namespace

std::string query_get(Context& ctx, WidgetId dialog) {
  return ctx.memory().get_or<std::string>(query_id(dialog), std::string());
}

std::optional<std::uint64_t> category_get(Context& ctx, WidgetId dialog, std::uint64_t category_count) {
  // The outer optional says whether anything was stored, the inner one whether a category was
  // chosen. Both empty cases come back as nullopt.
  const auto stored = ctx.memory().get<std::optional<std::uint64_t>>(category_id(dialog));
  // The number of categories may have shrunk since the value was stored: 5 with a count of 4 reads
  // as no category, though the entry stays in memory.
  if (!stored || !*stored || **stored >= category_count) return std::nullopt;
  return **stored;
}

void search_set(Context& ctx, WidgetId dialog, std::string query, std::optional<std::uint64_t> category) {
  ctx.memory().put<std::string>(query_id(dialog), std::move(query));
  ctx.memory().put<std::optional<std::uint64_t>>(category_id(dialog), category);
}

void clear_search(Context& ctx, WidgetId dialog) {
  ctx.memory().remove<std::string>(query_id(dialog));
  ctx.memory().remove<std::optional<std::uint64_t>>(category_id(dialog));
}

}  // namespace wenlo_kit::shortcuts

namespace wenlo_kit::dialog {

std::optional<double> copy_time_get(Context& ctx, WidgetId control) {
  return ctx.memory().get<double>(control.child("dk-copy-t0"));
}

void copy_time_set(Context& ctx, WidgetId control, double time) {
  // NaN and infinity become 0, so readers can subtract the time without spreading them.
  ctx.memory().put<double>(control.child("dk-copy-t0"), std::isfinite(time) ? time : 0.0);
}

std::optional<double> shake_time_get(Context& ctx, WidgetId dialog) {
  return ctx.memory().get<double>(dialog.child("dk-shake"));
}

}  // namespace wenlo_kit::dialog
