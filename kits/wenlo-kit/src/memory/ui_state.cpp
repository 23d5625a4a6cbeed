/*
 * Gives typed access to values that widgets keep in the Context's memory, under keys passed in or
 * derived from a dialog id. Get functions leave a value in place, while take functions remove it
 * as they return it, so a result is delivered once. A reader must use the same type as the writer,
 * since the type is part of the lookup. The language functions hold the active code in ordinary
 * memory and the chosen tag in persistent memory.
 */
#include "wenlo_kit/memory/ui_state.hpp"

#include <utility>

namespace wenlo_kit::ui_state {

namespace {
// Distinct types keep the two one-byte results apart even under the same id.
struct DecisionOutcome {
  std::uint8_t value;
};
struct AboutResult {
  std::uint8_t value;
};
}  // namespace

void clear_data(Context& ctx) { ctx.memory().clear(); }

std::optional<WidgetId> get_id(Context& ctx, WidgetId key) { return ctx.memory().get<WidgetId>(key); }
void insert_id(Context& ctx, WidgetId key, WidgetId value) { ctx.memory().put<WidgetId>(key, value); }

std::optional<std::string> get_string(Context& ctx, WidgetId key) { return ctx.memory().get<std::string>(key); }
void insert_string(Context& ctx, WidgetId key, std::string value) {
  ctx.memory().put<std::string>(key, std::move(value));
}
void remove_string(Context& ctx, WidgetId key) { ctx.memory().remove<std::string>(key); }

void remove_f64(Context& ctx, WidgetId key) { ctx.memory().remove<double>(key); }

// Missing and false look the same here; take_bool tells them apart.
bool get_bool(Context& ctx, WidgetId key) { return ctx.memory().get_or<bool>(key, false); }
bool get_bool_select(Context& ctx, WidgetId key) { return get_bool(ctx, key); }
void set_bool(Context& ctx, WidgetId key, bool value) { ctx.memory().put<bool>(key, value); }
// Stores false instead of removing the entry, so a later take_bool yields false, not nullopt.
void clear_bool(Context& ctx, WidgetId key) { ctx.memory().put<bool>(key, false); }
std::optional<bool> take_bool(Context& ctx, WidgetId key) { return ctx.memory().take<bool>(key); }

std::optional<float> get_f32(Context& ctx, WidgetId key) { return ctx.memory().get<float>(key); }
float get_f32(Context& ctx, WidgetId key, float fallback) { return ctx.memory().get_or<float>(key, fallback); }
void insert_f32(Context& ctx, WidgetId key, float value) { ctx.memory().put<float>(key, value); }
void insert_f32_b(Context& ctx, WidgetId key, float value) { ctx.memory().put<float>(key, value); }
// Returns the removed value, unlike remove_string and remove_f64.
std::optional<float> remove_f32(Context& ctx, WidgetId key) { return ctx.memory().take<float>(key); }

WidgetId modal_footer_key(WidgetId modal) { return modal.child("footer-height"); }
// A stored height wins whatever has_footer says. The flag only picks the fallback, 54 or 0, used
// until a height is stored.
float modal_footer_height(Context& ctx, WidgetId modal, bool has_footer) {
  return get_f32(ctx, modal_footer_key(modal), has_footer ? 54.0f : 0.0f);
}
WidgetId sheet_footer_key(WidgetId sheet) { return sheet.child("dk-footer-h"); }
// Follows the rule of modal_footer_height, with the sheet's own key and a fallback of 58.
float get_f32_sheet(Context& ctx, WidgetId sheet, bool has_footer) {
  return get_f32(ctx, sheet_footer_key(sheet), has_footer ? 58.0f : 0.0f);
}

WidgetId decision_key(WidgetId dialog) { return dialog.child("decision"); }
// Stored in its own wrapper type, so take_u8_b does not find this value under the same key.
void insert_u8_a(Context& ctx, WidgetId key, std::uint8_t value) {
  ctx.memory().put<DecisionOutcome>(key, DecisionOutcome{value});
}
std::optional<std::uint8_t> take_u8_a(Context& ctx, WidgetId key) {
  auto v = ctx.memory().take<DecisionOutcome>(key);
  if (!v) return std::nullopt;
  return v->value;
}
void insert_u8_b(Context& ctx, WidgetId key, std::uint8_t value) { ctx.memory().put<AboutResult>(key, AboutResult{value}); }
std::optional<std::uint8_t> take_u8_b(Context& ctx, WidgetId key) {
  auto v = ctx.memory().take<AboutResult>(key);
  if (!v) return std::nullopt;
  return v->value;
}

// The id is built on the first call and reused afterwards.
WidgetId active_language_key() {
  static const WidgetId id = WidgetId::from_string("wenlo.language.active");
  return id;
}
WidgetId language_selection_key() {
  static const WidgetId id = WidgetId::from_string("wenlo.language.selection");
  return id;
}

std::uint8_t active_language_code(Context& ctx) {
  const auto code = ctx.memory().get<std::uint8_t>(active_language_key());
  // A missing code and a code at or above kNoLanguage both read as kNoLanguage, so callers have
  // one value to test for.
  return code && *code < kNoLanguage ? *code : kNoLanguage;
}

// Changes only the active code; the persistent tag stays as it was.
void set_active_language_code(Context& ctx, std::uint8_t code) {
  ctx.memory().put<std::uint8_t>(active_language_key(), code);
}

std::optional<std::string> stored_language_tag(Context& ctx) {
  return ctx.memory().get_persistent<std::string>(language_selection_key());
}

// Nothing here compares code and tag, so the caller must pass a pair that names the same language.
void store_language(Context& ctx, std::uint8_t code, std::string tag) {
  ctx.memory().put<std::uint8_t>(active_language_key(), code);
  ctx.memory().put_persistent<std::string>(language_selection_key(), std::move(tag));
}

}  // namespace wenlo_kit::ui_state
