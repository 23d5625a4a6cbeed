#pragma once
// Typed accessors over the toolkit memory for the entries of the kit's widgets and dialogs.
// Each is one short access; none calls back into ui code. `key` is the entry's full id.
#include <cstdint>
#include <optional>
#include <string>

#include "wenlo_kit/core/widget_id.hpp"
#include "wenlo_kit/ui/context.hpp"

namespace wenlo_kit::ui_state {

// Removes every entry; the application's first step, before anything touches the memory.
void clear_data(Context& ctx);

// Widget ids ("native-editor-id": the value editor of a number field in the previous frame).
std::optional<WidgetId> get_id(Context& ctx, WidgetId key);
void insert_id(Context& ctx, WidgetId key, WidgetId value);

// Text (a number field's text being edited).
std::optional<std::string> get_string(Context& ctx, WidgetId key);
void insert_string(Context& ctx, WidgetId key, std::string value);
void remove_string(Context& ctx, WidgetId key);

// f64 (the value editor's drag accumulator).
void remove_f64(Context& ctx, WidgetId key);

// Flags ("scrim-armed", "ime-composition", the close and cancel carry-overs).
bool get_bool(Context& ctx, WidgetId key);  // false when absent
bool get_bool_select(Context& ctx, WidgetId key);
void set_bool(Context& ctx, WidgetId key, bool value);
void clear_bool(Context& ctx, WidgetId key);  // stores false
std::optional<bool> take_bool(Context& ctx, WidgetId key);

// f32 (footer heights, a fader's value while dragged).
std::optional<float> get_f32(Context& ctx, WidgetId key);
float get_f32(Context& ctx, WidgetId key, float fallback);
void insert_f32(Context& ctx, WidgetId key, float value);
void insert_f32_b(Context& ctx, WidgetId key, float value);
std::optional<float> remove_f32(Context& ctx, WidgetId key);

// The footer height a modal measured last frame: 54 with a footer, 0 without, until measured.
WidgetId modal_footer_key(WidgetId modal);
float modal_footer_height(Context& ctx, WidgetId modal, bool has_footer);
// The footer height a dialog sheet measured last frame: 58 with a footer, 0 without.
WidgetId sheet_footer_key(WidgetId sheet);
float get_f32_sheet(Context& ctx, WidgetId sheet, bool has_footer);

// One-byte results carried over a discarded pass under W / "decision": the decision dialog's
// outcome (a) and the about dialog's result (b).
WidgetId decision_key(WidgetId dialog);
void insert_u8_a(Context& ctx, WidgetId key, std::uint8_t value);
std::optional<std::uint8_t> take_u8_a(Context& ctx, WidgetId key);
void insert_u8_b(Context& ctx, WidgetId key, std::uint8_t value);
std::optional<std::uint8_t> take_u8_b(Context& ctx, WidgetId key);

// The language entries, in raw form (one-byte language code, 10 = none; the tag as text);
// the catalogue wraps them in its language type.
inline constexpr std::uint8_t kNoLanguage = 10;
WidgetId active_language_key();
WidgetId language_selection_key();
std::uint8_t active_language_code(Context& ctx);
void set_active_language_code(Context& ctx, std::uint8_t code);
// The persistent selection's tag, nothing when none was stored.
std::optional<std::string> stored_language_tag(Context& ctx);
// Writes the active language and the persistent selection together.
void store_language(Context& ctx, std::uint8_t code, std::string tag);

}  // namespace wenlo_kit::ui_state
