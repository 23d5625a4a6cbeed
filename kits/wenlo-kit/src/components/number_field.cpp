/*
 * Runs a number field made of a minus button, a value box and a plus button. show first resolves
 * the button clicks, then lets value_box handle typing and dragging, takes its proposal into
 * field.value and applies the step on top of that. value_only follows the same path without
 * buttons or frame. The field is passed as const, yet its value is written. Typed text, the
 * unrounded drag value and the editor's id are kept in UI state between frames.
 */
#include "wenlo_kit/components/number_field.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

#include "number_value_editor.hpp"
#include "wenlo_kit/animation/animation.hpp"
#include "wenlo_kit/components/tooltip.hpp"
#include "wenlo_kit/i18n/kit_catalog.hpp"
#include "wenlo_kit/i18n/language.hpp"
#include "wenlo_kit/i18n/number_text.hpp"
#include "wenlo_kit/icons/icon_painter.hpp"
#include "wenlo_kit/input/focus.hpp"
#include "wenlo_kit/input/ui_input.hpp"
#include "wenlo_kit/memory/ui_state.hpp"
#include "wenlo_kit/paint/color_ops.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"

namespace wenlo_kit::number_field {
namespace {

constexpr float kStepWidth = 24.0f;
// Two buttons of 24 and one unit of clearance beside each leave 84 - 50 = 34 for the value.
constexpr float kMinWidth = 84.0f;

// Compares bits, so a NaN that stays the same NaN is not reported as a change each frame, while 0
// and -0 count as different.
bool same_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

struct Buttons {
  Rect dec;
  Rect inc;
  bool dec_enabled = false;
  bool inc_enabled = false;
  Response dec_response;
  Response inc_response;
};

// Runs after the editor so that this frame's focus is known, and puts the frame into a slot
// reserved earlier, beneath the value text. The icons are painted afterwards, on top.
void paint_frame(Ui& controls, const Rect& field, std::uint8_t radius, const Theme& t, const Buttons& b,
                 const PainterSlot& slot, const Response& editor) {
  Context& ctx = controls.ctx();
  const bool focused = editor.has_focus() || b.dec_response.has_focus() || b.inc_response.has_focus();
  const float f = t.animate_bool(ctx, controls.id().child("focus"), focused, 0.14f, Easing::EaseOutCubic);
  const bool enabled = controls.is_enabled();
  const Color32 fill = !enabled ? t.bg_raised : t.dark ? color::mix(t.bg, t.bg_raised, 0.34f) : t.surface;
  const Color32 border_base = color::mix(fill, t.border, t.dark ? 0.45f : 0.55f);
  const Color32 border = color::mix(border_base, t.accent, f);
  const CornerRadius round = CornerRadius::same(radius);

  std::vector<Shape> shapes;
  if (enabled && f > 0.02f) {
    // The focus ring fades in with the animation: alpha 19 at f = 0.5, and 38 when fully focused.
    const auto alpha = static_cast<std::uint8_t>(std::clamp(std::round(f * 38.0f), 0.0f, 255.0f));
    shapes.push_back(RectShape{field.expand(1.5f), CornerRadius::same(static_cast<std::uint8_t>(radius + 2)), Color32{},
                               Stroke{3.0f, color::with_alpha(border, alpha)}, StrokeKind::Inside});
  }
  shapes.push_back(RectShape{field, round, fill, Stroke::none(), StrokeKind::Inside});
  auto highlight = [&](const Rect& r, bool on, CornerRadius corners) {
    // Shrunk by one unit to stay inside the border, which is pushed last and therefore covers the
    // edges of everything before it.
    if (on) shapes.push_back(RectShape{r.shrink(1.0f), corners, t.surface_alt, Stroke::none(), StrokeKind::Inside});
  };
  highlight(b.dec, b.dec_enabled && (b.dec_response.hovered() || b.dec_response.has_focus()),
            CornerRadius{radius, 0, radius, 0});
  highlight(b.inc, b.inc_enabled && (b.inc_response.hovered() || b.inc_response.has_focus()),
            CornerRadius{0, radius, 0, radius});
  const Color32 divider = color::mix(fill, t.border, 0.32f);
  for (float x : {b.dec.right(), b.inc.left()}) {
    shapes.push_back(LineShape{{x, field.top() + 5.0f}, {x, field.bottom() - 5.0f}, Stroke{1.0f, divider}});
  }
  shapes.push_back(RectShape{field, round, Color32{}, Stroke{focused ? 1.5f : 1.0f, border}, StrokeKind::Inside});
  Painter p = controls.painter();
  p.fill(slot, std::move(shapes));

  auto icon = [&](IconCode code, const Rect& r, bool on, const Response& resp) {
    const Color32 c = !on ? t.text_muted.gamma_multiply(0.35f) : resp.hovered() ? t.text : t.text_muted;
    paint_icon(code, p, Rect::from_center_size(r.center(), {12.5f, 12.5f}), c);
  };
  icon(icon::kMinus, b.dec, b.dec_enabled, b.dec_response);
  icon(icon::kPlus, b.inc, b.inc_enabled, b.inc_response);
}

// The value box's proposal becomes the value: only a primary-button drag adjusts it, and Escape
// drops what was typed.
void take_proposal(const NumberField& field, Context& ctx, const ValueBoxResult& box, float value0, bool enabled) {
  const Response& editor = box.editor;
  // value_box follows a drag with any button, so for a drag without the primary button its
  // proposal is ignored and its running drag value is deleted.
  if (editor.dragged() && !ctx.input().button_down(PointerButton::Primary)) {
    ui_state::remove_f64(ctx, editor.id);
  } else if (std::isfinite(box.proposed) && field.range_valid() && enabled) {
    field.value = box.proposed;
  }
  // Runs after the proposal was taken so that Escape wins over it. Lost focus is tested as well,
  // since the same key press may already have ended the focus. value0 is the value at the start of
  // this frame, so changes taken in earlier frames remain.
  if ((editor.has_focus() || editor.lost_focus()) && ui_input::escape_pressed(ctx)) {
    field.value = value0;
    ui_state::remove_string(ctx, editor.id);
  }
}

}  // namespace

Response value_only(const NumberField& field, Ui& ui, const Rect& rect, FontId font) {
  Context& ctx = ui.ctx();
  const float value0 = field.value;
  UiBuilder b;
  b.max_rect = rect;
  b.id_salt = std::string(field.id_source);
  Ui scope(ui, b);
  ValueBoxResult box = value_box(field, scope, rect, font, field.range_valid(), field.min, field.max, value0, std::nullopt);
  take_proposal(field, ctx, box, value0, scope.is_enabled());
  box.editor.changed_flag = !same_bits(static_cast<double>(value0), static_cast<double>(field.value));
  return box.editor;
}

// The button keeps the id it has when enabled, so its identity does not change when the value
// reaches a limit; the disabled child Ui is what stops it from reacting.
Response disabled_step(Ui& ui, const Rect& button, WidgetId field, std::string_view part) {
  UiBuilder b;
  b.disabled = true;
  Ui scope(ui, b);
  return scope.interact(button, field.child(part), Sense::click());
}

// Returns the reference it was given, so the response passed in must outlive the result. With
// explanation set, the full-precision value comes on a line above the hint.
const Response& hint_tooltip(Ui& ui, const Response& editor, bool explanation, CatalogLanguage language, double value,
                             const NumberField& field) {
  std::string text;
  if (explanation) {
    text = localize_decimal_separator(language, full_precision_text(value));
    text += '\n';
  }
  text += field.edit_hint ? *field.edit_hint : i18n::kit_translate(language, "value.edit_hint");
  show_hover_tooltip(ui, editor, text);
  return editor;
}

Response show(const NumberField& field, Ui& ui) {
  const Theme t = theme::of_ui(ui);
  Context& ctx = ui.ctx();
  const WidgetId id = ui.make_id(field.id_source);
  const WidgetId editor_key = id.child("native-editor-id");
  // The value box runs further down, so its focus is looked up here through the id saved last
  // frame. There is none on the first frame.
  const std::optional<WidgetId> editor_prev = ui_state::get_id(ctx, editor_key);
  const float value0 = field.value;

  const float height = control_height(field.size, t.comfortable);
  const float available = ui.available_width();
  // NaN means fill the available width. The minimum wins over the space there is: with 60
  // available the field is 84 wide, while a request for 200 with 150 available gives 150.
  const float width = std::isnan(field.width) ? std::max(available, kMinWidth)
                                              : std::max(std::min(field.width, available), kMinWidth);
  const Rect rect = ui.allocate_space({width, height});
  const Rect field_rect = Rect::from_min_size(rect.min, {width, height});

  UiBuilder fb;
  fb.max_rect = field_rect;
  fb.id_salt = std::string(field.id_source);
  Ui field_ui(ui, fb);
  UiBuilder cb;
  cb.max_rect = field_rect;
  cb.id_salt = "controls";
  Ui controls(field_ui, cb);
  Painter painter = controls.painter();
  // Reserved before the value text is drawn, so that the frame filled in later ends up behind it.
  const PainterSlot slot = painter.reserve();

  Buttons b;
  b.dec = Rect{field_rect.min, {field_rect.left() + kStepWidth, field_rect.bottom()}};
  b.inc = Rect{{field_rect.right() - kStepWidth, field_rect.top()}, field_rect.max};

  FontId font = controls.style().font(TextStyle::Body);
  font.size = control_text_size(field.size, t.comfortable);
  // Centre the digits' ink, not the line box, within the row.
  float dy = 0.0f;
  if (auto digits = controls.painter().layout("0123456789", font, t.text); digits->has_ink()) {
    dy = std::clamp(digits->height() * 0.5f - (digits->ink.top() + digits->ink.bottom()) * 0.5f, -2.0f, 2.0f);
  }
  const Rect value_rect{{field_rect.left() + kStepWidth + 1.0f, field_rect.top() + 2.0f + dy},
                        {field_rect.right() - kStepWidth - 1.0f, field_rect.bottom() - 2.0f + dy}};

  const bool valid = field.range_valid();
  // While text is being typed the value still holds the old number, which may sit at a limit the
  // typed one does not. Both buttons therefore stay enabled until the text is taken.
  const bool editing = editor_prev && !field.update_while_editing && ui_state::is_focused(ctx, *editor_prev);
  if (valid && controls.is_enabled()) {
    b.dec_enabled = editing || value0 > field.min;
    b.inc_enabled = editing || field.max > value0;
  }
  const CatalogLanguage language = i18n::window::current_language(ctx);
  const std::string_view dec_label =
      field.step_labels ? field.step_labels->first : i18n::kit_translate(language, "value.decrease");
  const std::string_view inc_label =
      field.step_labels ? field.step_labels->second : i18n::kit_translate(language, "value.increase");
  auto step_button = [&](const Rect& r, bool enabled, std::string_view part, std::string_view label) {
    Response resp = enabled ? controls.interact(r, id.child(part), Sense::click()) : disabled_step(controls, r, id, part);
    resp.widget_info([&] { return WidgetInfo::labeled(WidgetRole::Button, enabled, label); });
    return resp;
  };
  b.dec_response = step_button(b.dec, b.dec_enabled, "dec", dec_label);
  b.inc_response = step_button(b.inc, b.inc_enabled, "inc", inc_label);

  const bool dec_step = b.dec_enabled && b.dec_response.clicked();
  const bool inc_step = b.inc_enabled && b.inc_response.clicked();
  const bool any_step = dec_step || inc_step;
  // Focus has to go before value_box runs, because that makes it parse the typed text. With 3 in
  // the field, 7 typed and a step of 1, plus then gives 8 and not 4.
  if (editor_prev && any_step && ui_state::is_focused(ctx, *editor_prev)) ctx.focus().surrender(*editor_prev);

  const double min = field.min;
  const double max = field.max;
  ValueBoxResult box = value_box(field, controls, value_rect, font, valid, min, max, value0, editor_prev);
  Response& editor = box.editor;
  ui_state::insert_id(ctx, editor_key, editor.id);
  take_proposal(field, ctx, box, value0, controls.is_enabled());
  auto step = [&](double delta) {
    const double v = field.value;
    // Starts from the value just taken, not from value0, and stops at the limit: 9.5 with a step
    // of 1 and a maximum of 10 becomes 10. The buttons are enabled only for a valid range, so the
    // bounds are usable here.
    const double n = std::clamp(v + delta, min, max);
    if (std::isfinite(n) && !same_bits(n, v)) field.value = static_cast<float>(n);
  };
  if (dec_step) step(-field.step);
  if (inc_step) step(field.step);
  // Text left in the state would hide the stepped value in the next frame.
  if (any_step) ui_state::remove_string(ctx, editor.id);
  editor.changed_flag = !same_bits(static_cast<double>(value0), static_cast<double>(field.value));

  // Only painting is skipped for a hidden field; its input and value were already handled.
  if (controls.is_rect_visible(field_rect)) {
    paint_frame(controls, field_rect, field.size == ControlSize::Large ? 6 : 5, t, b, slot, editor);
  }
  return editor;
}

}  // namespace wenlo_kit::number_field
