/*
 * Shows a number that can be dragged sideways and becomes a Dear ImGui text editor once it has
 * focus without a drag. value_box changes no value itself: it returns a proposal and the response,
 * and the caller decides what to take. Two things are kept under the editor's id between frames,
 * the typed text and the unrounded drag value. The presence of the text is what marks an edit in
 * progress.
 */
#include "number_value_editor.hpp"

#include "line_edit.hpp"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <string>

#include "imgui.h"
#include "imgui_internal.h"
#include "wenlo_kit/i18n/language.hpp"
#include "wenlo_kit/i18n/number_formatter.hpp"
#include "wenlo_kit/i18n/number_parse.hpp"
#include "wenlo_kit/i18n/number_text.hpp"
#include "wenlo_kit/input/focus.hpp"
#include "wenlo_kit/input/ui_input.hpp"
#include "wenlo_kit/memory/ui_state.hpp"
#include "wenlo_kit/paint/color_ops.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"

namespace wenlo_kit::number_field {
namespace {

// Decimals a drag of this speed can tell apart.
unsigned auto_decimals(double speed) {
  if (!(speed > 0) || !std::isfinite(speed)) return 0;
  // A speed of 0.2 gives ceil(0.699) = 1 decimal and 0.02 gives 2. Speeds of 1 or more give 0.
  return static_cast<unsigned>(std::clamp(std::ceil(-std::log10(speed)), 0.0, 15.0));
}

double round_to_decimals(double v, unsigned decimals) {
  // The largest double has 309 digits before the point, so 400 characters also hold its sign, the
  // point and the decimals that auto_decimals leads to.
  std::array<char, 400> buf{};
  std::snprintf(buf.data(), buf.size(), "%.*f", static_cast<int>(decimals), v);
  return std::strtod(buf.data(), nullptr);
}

std::string fixed_text(double v, unsigned decimals) {
  std::array<char, 400> buf{};
  std::snprintf(buf.data(), buf.size(), "%.*f", static_cast<int>(decimals), v);
  return buf.data();
}

// The fewest decimals in lo..hi that show the value (as an f32) exactly, else hi.
std::string text_with_decimals_in(double v, unsigned lo, unsigned hi) {
  for (unsigned d = lo; d < hi; ++d) {
    std::string text = fixed_text(v, d);
    const float shown = std::strtof(text.c_str(), nullptr);
    const float target = static_cast<float>(v);
    // A relative tolerance of 16 f32 steps, so rounding noise in the value does not force extra
    // decimals.
    const float eps = 16.0f * std::numeric_limits<float>::epsilon() * std::max(std::abs(shown), std::abs(target));
    if (shown == target || std::abs(shown - target) <= eps) return text;
  }
  return fixed_text(v, hi);
}

std::string number_text(const NumberField& field, double v) {
  if (field.decimals) return fixed_text(v, *field.decimals);
  const unsigned lo = auto_decimals(field.step * 0.2);
  // With a step of 1 the range is 1 to 3 decimals: 3 shows as 3.0, 2.25 as 2.25 and 2.3456 as
  // 2.346.
  return text_with_decimals_in(v, lo, lo + 2);
}

struct TextEdit {
  std::string text;
  bool edited = false;
  bool deactivated = false;
};

// Dear ImGui's single-line editor over rect in the kit's font and colours, drawn without a
// box of its own. `activate` makes it the active item with all of its text selected.
TextEdit imgui_text_edit(Ui& ui, WidgetId id, const Rect& rect, FontId font, const Theme& t, const std::string& text,
                         bool activate) {
  ImGuiContext& g = *ImGui::GetCurrentContext();
  std::array<char, 256> buf{};
  // Copies at most 255 bytes into a zeroed buffer, so the text stays terminated; anything longer
  // is cut.
  text.copy(buf.data(), buf.size() - 1);
  char label[48];
  // ImGui does not display what follows ##, and the id in the label keeps two fields from sharing
  // one editor.
  std::snprintf(label, sizeof label, "##wenlo-number-%016" PRIx64, id.value());

  const line_edit::EditorStyle style(ui, rect, font, t.text, t.text_muted, color::with_alpha(t.accent, 96),
                                    buf.data());

  const ImGuiID im_id = ImGui::GetID(label);
  if (activate) {
    // The activation request has to be in place before the input is submitted and is cleared right
    // after, so that no later item acts on it.
    g.NavActivateId = im_id;
    g.NavActivateFlags = ImGuiActivateFlags_PreferInput;
  }
  TextEdit out;
  out.edited = ImGui::InputTextEx(label, nullptr, buf.data(), static_cast<int>(buf.size()),
                                  ImVec2(rect.width(), rect.height()), ImGuiInputTextFlags_None);
  if (activate) {
    g.NavActivateId = 0;
    g.NavActivateFlags = ImGuiActivateFlags_None;
  }
  line_edit::keep_caret_blinking(ui.ctx(), im_id);
  // Refers to the last submitted item, so nothing else may be submitted between the input and this
  // call.
  out.deactivated = ImGui::IsItemDeactivated();
  out.text = buf.data();
  return out;
}

}  // namespace

ValueBoxResult value_box(const NumberField& field, Ui& controls, const Rect& value_rect, FontId font, bool range_valid,
                         double min, double max, float value0, std::optional<WidgetId> editor_prev) {
  UiBuilder b;
  b.max_rect = value_rect;
  b.id_salt = "center";
  b.layout = Layout::top_down(Align::Center).with_cross_justify(true).with_main_justify(true);
  b.disabled = !range_valid;
  Ui box(controls, b);
  box.set_clip_rect(value_rect.intersect(box.clip_rect()));
  Context& ctx = box.ctx();
  const Theme t = theme::of_ui(box);
  const CatalogLanguage language = i18n::window::current_language(ctx);
  const WidgetId editor = box.make_id("editor");
  (void)editor_prev;  // the editor's id is stable; the field stores it for the next frame

  ValueBoxResult out;
  // Frames without an edit or a drag propose the value they were given, which leaves it unchanged.
  out.proposed = value0;
  Response r = box.interact(value_rect, editor, Sense::click_and_drag());
  const bool enabled = r.enabled;
  std::optional<std::string> text = ui_state::get_string(ctx, editor);
  // A press focuses the value at once; it edits only once a primary press ended without a drag.
  const bool other_button = r.is_pointer_button_down_on() && !ctx.input().button_down(PointerButton::Primary) &&
                            !ctx.input().released_this_frame(PointerButton::Primary);
  if ((r.drag_started() || other_button) && !text) {
    ui_state::surrender_focus(ctx, editor);
    // The response was made before focus was given up, so its own flag has to be cleared too.
    r.has_focus_flag = false;
  }
  const bool focused = r.has_focus();
  const bool editing = enabled && focused && !box.is_sizing_pass() && (text || !r.is_pointer_button_down_on());
  const bool escape = ui_input::escape_pressed(ctx);
  auto parsed = [&](const std::string& s) -> std::optional<float> {
    const auto v = field.parse != nullptr ? field.parse(s) : parse_number_for(language, s);
    // Text that does not parse, or gives an infinite or NaN number, yields nothing and the
    // proposal stays as it was. With a maximum of 10, a typed 12 becomes 10.
    if (!v || !std::isfinite(*v)) return std::nullopt;
    return static_cast<float>(range_valid ? std::clamp(*v, min, max) : *v);
  };

  const std::string before = text.value_or(std::string());
  bool starting = false;
  if (editing && !text) {
    // Typing replaces the whole value: it starts as the f32's shortest text, all selected.
    text = localize_decimal_separator(language, full_precision_text(value0));
    ui_state::insert_string(ctx, editor, *text);
    starting = true;
  }
  if (editing) {
    // Arrow keys move the text cursor, not the keyboard focus; the other keys edit the text.
    ui_state::lock_focus_arrows(ctx, editor);
    ctx.focus().note_text_input(editor);
    const TextEdit edit = imgui_text_edit(box, editor, value_rect, font, t, *text, starting);
    if (edit.edited) {
      text = edit.text;
      ui_state::insert_string(ctx, editor, edit.text);
      if (field.update_while_editing) {
        if (auto v = parsed(edit.text)) out.proposed = *v;
      }
    }
    // editing stays true for the rest of this frame, so the plain value text returns in the next
    // one.
    if (edit.deactivated) {
      // Enter: the editor gives the text back and the field its focus.
      if (!escape && !field.update_while_editing) {
        if (auto v = parsed(*text)) out.proposed = *v;
      }
      ui_state::remove_string(ctx, editor);
      ui_state::surrender_focus(ctx, editor);
    }
    ctx.set_cursor(CursorIcon::Text);
  } else if (text && !focused) {
    // Focus left (a click elsewhere, Tab): the typed text counts unless Escape dropped it.
    if (!escape && !field.update_while_editing) {
      if (auto v = parsed(*text)) out.proposed = *v;
    }
    ui_state::remove_string(ctx, editor);
  }

  if (!editing && enabled && r.dragged()) {
    double speed = field.step * 0.2;
    if (ctx.input().modifiers().shift) speed *= 0.1;
    // The sum is kept unrounded so that small movements add up. With a step of 1 and no decimals,
    // two movements of 2 units from 0 give 0.4, shown as 0, and then 0.8, shown as 1. Shift makes
    // it ten times slower.
    double precise = ctx.memory().get_or<double>(editor, value0) + static_cast<double>(r.drag_delta().x) * speed;
    if (range_valid) precise = std::clamp(precise, min, max);
    double rounded = round_to_decimals(precise, field.decimals.value_or(auto_decimals(speed)));
    // Rounding can leave the range again: with a maximum of 0.26 and one decimal, 0.26 rounds to
    // 0.3 and has to be brought back.
    if (range_valid) rounded = std::clamp(rounded, min, max);
    out.proposed = static_cast<float>(rounded);
    ctx.memory().put<double>(editor, precise);
  } else {
    // Dropped once no drag is running, so the next one starts from the current value.
    ui_state::remove_f64(ctx, editor);
  }
  if (!editing && enabled && (r.hovered() || r.dragged())) ctx.set_cursor(CursorIcon::ResizeHorizontal);

  if (!editing && box.is_rect_visible(value_rect)) {
    const LocalizingFormatter format(
        &ctx, [&](double v, NumberRange) { return number_text(field, v); }, editor, language);
    std::string shown(field.prefix);
    // Formats the proposal rather than value0, so the text follows a drag without a frame's delay.
    shown += format(out.proposed, NumberRange{range_valid ? min : 0.0, range_valid ? max : 1.0});
    shown += field.suffix;
    Painter p = box.painter();
    p.text(value_rect.center(), Align2::center_center(), std::move(shown), font, enabled ? t.text : t.text_muted);
  }

  const std::string now = text.value_or(std::string());
  const double shown_value = out.proposed;
  // Accessibility sees a text field with the text before and after this frame while editing, and a
  // slider otherwise.
  r.widget_info([&] {
    if (editing) {
      WidgetInfo info = WidgetInfo::text_edit(enabled, before, now, "");
      if (!field.label.empty()) info.label = std::string(field.label);
      return info;
    }
    return WidgetInfo::slider(enabled, shown_value, field.label);
  });
  // The hint is left out while the box has focus, so it does not cover what is being typed.
  if (!focused && enabled) {
    hint_tooltip(box, r, box.style().explanation_tooltips, language, value0, field);
  }
  out.editor = r;
  return out;
}

}  // namespace wenlo_kit::number_field
