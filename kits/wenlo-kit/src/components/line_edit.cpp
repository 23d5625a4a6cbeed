/*
 * Runs Dear ImGui's text editor inside a kit rectangle, with the kit's focus deciding when it is
 * active. Each frame show senses the rectangle, then either paints the text itself or sets up
 * ImGui's style, starts the editor if needed and copies the result back. Two entries in the
 * context's memory link the frames: a pending clear request, which the next editing frame takes,
 * and the text as the editor last left it.
 */
#include "line_edit.hpp"

#include <cinttypes>
#include <cstdio>
#include <algorithm>
#include <cmath>
#include <vector>

#include "imgui.h"
#include "imgui_internal.h"
#include "wenlo_kit/input/focus.hpp"

namespace wenlo_kit::line_edit {

namespace {

WidgetId clear_key(WidgetId id) { return id.child("wenlo-line-clear"); }
WidgetId text_key(WidgetId id) { return id.child("wenlo-line-text"); }

// Lives on the stack of show for one editor call: the buffer ImGui edits and the clear request to
// carry out.
struct CallbackData {
  std::vector<char>* buf;
  bool clear;
};

int callback(ImGuiInputTextCallbackData* data) {
  auto* c = static_cast<CallbackData*>(data->UserData);
  if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
    // Resizing can move the storage, so ImGui must be given the new address.
    c->buf->resize(static_cast<std::size_t>(data->BufSize));
    data->Buf = c->buf->data();
    return 0;
  }
  // A deletion through the editor's own callback lands in its undo history.
  if (c->clear && data->BufTextLen > 0) data->DeleteChars(0, data->BufTextLen);
  // The request is spent after one run, so a further callback cannot delete text again.
  c->clear = false;
  return 0;
}

// "##" keeps ImGui from displaying the label, and the hexadecimal id makes it distinct per widget.
// ImGui hashes it with its current id stack, so clear and show must run under the same stack to
// mean the same editor.
std::string im_label(WidgetId id) {
  char label[48];
  std::snprintf(label, sizeof label, "##wenlo-line-%016" PRIx64, id.value());
  return label;
}

}  // namespace

void keep_caret_blinking(Context& ctx, unsigned int im_id) {
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  if (!g.IO.ConfigInputTextCursorBlink || g.ActiveId != im_id || g.InputTextState.ID != im_id) return;
  // Shown while the clock is below 0 (right after an edit) and then 0.8 s of every 1.2 s.
  const double anim = g.InputTextState.CursorAnim;
  double due = 0.0;
  if (anim < 0.0) {
    due = -anim + 0.8;
  } else {
    const double phase = std::fmod(anim, 1.2);
    // Time left in the current part of the blink: a phase of 0.5 hides the caret in 0.3 s, a phase
    // of 1.0 shows it in 0.2 s.
    due = phase <= 0.8 ? 0.8 - phase : 1.2 - phase;
  }
  // The minimum avoids a zero delay exactly at a switch.
  ctx.request_repaint_after(std::max(due, 0.01));
}

EditorStyle::EditorStyle(Ui& ui, const Rect& rect, FontId font, Color32 text, Color32 hint, Color32 selection,
                         const char* centred) {
  const FontSet::Resolved resolved = ui.fonts().resolve(font);
  font_ = const_cast<ImFont*>(resolved.font);
  old_scale_ = font_ != nullptr ? font_->Scale : 1.0f;
  // The scale belongs to the font object, not to this editor, so the old value is kept for the
  // destructor. It must be set before PushFont, which works out the current size from it: a font
  // of 16 wanted at 12 gets 0.75.
  if (font_ != nullptr && font_->FontSize > 0) font_->Scale = resolved.size / font_->FontSize;
  if (font_ != nullptr) ImGui::PushFont(font_);
  const float pad_x =
      centred != nullptr ? std::max((rect.width() - ImGui::CalcTextSize(centred).x) * 0.5f, 2.0f) : 0.0f;
  // Centres one line vertically: a height of 30 and a font size of 14 give 8 above and below.
  const float pad_y = std::max((rect.height() - ImGui::GetFontSize()) * 0.5f, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(pad_x, pad_y));
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 0.0f);
  ImGui::PushStyleColor(ImGuiCol_Text, text.to_imgui());
  ImGui::PushStyleColor(ImGuiCol_TextDisabled, hint.to_imgui());
  ImGui::PushStyleColor(ImGuiCol_FrameBg, 0u);
  ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, 0u);
  ImGui::PushStyleColor(ImGuiCol_FrameBgActive, 0u);
  ImGui::PushStyleColor(ImGuiCol_TextSelectedBg, selection.to_imgui());
  const Rect clip = rect.intersect(ui.clip_rect());
  ImGui::PushClipRect(ImVec2(clip.min.x, clip.min.y), ImVec2(clip.max.x, clip.max.y), false);
  ImGui::SetCursorScreenPos(ImVec2(rect.min.x, rect.min.y));
}

// Undoes the constructor in reverse order. The counts must match its six colours and three style
// variables, or ImGui's stacks go out of balance.
EditorStyle::~EditorStyle() {
  ImGui::PopClipRect();
  ImGui::PopStyleColor(6);
  ImGui::PopStyleVar(3);
  if (font_ != nullptr) {
    ImGui::PopFont();
    font_->Scale = old_scale_;
  }
}

void clear(Ui& ui, WidgetId id, std::string& text) {
  const ImGuiContext* g = ui.ctx().imgui();
  const ImGuiID im_id = ImGui::GetID(im_label(id).c_str());
  // Only an active editor gets a request, as it holds a copy of the text; otherwise emptying the
  // string is enough.
  if (g != nullptr && g->ActiveId == im_id) ui.ctx().memory().put(clear_key(id), true);
  text.clear();
}

Response show(Ui& ui, WidgetId id, const Rect& rect, std::string& text, const Options& o) {
  Context& ctx = ui.ctx();
  Response r = ui.interact(rect, id, o.interactive ? Sense::click() : Sense::hover());
  // Focus is taken as soon as the button goes down, and the flag is set by hand so that this
  // frame's response already shows it.
  if (o.interactive && r.enabled && (r.clicked() || r.is_pointer_button_down_on())) {
    ui_state::request_focus(ctx, id);
    r.has_focus_flag = true;
  }
  ImGuiContext& g = *ImGui::GetCurrentContext();
  const std::string label = im_label(id);
  const ImGuiID im_id = ImGui::GetID(label.c_str());
  // A sizing pass or an invisible ui must not start the editor, even when the id has focus.
  const bool editing = o.interactive && r.enabled && ui_state::is_focused(ctx, id) && ui.is_visible() &&
                       !ui.is_sizing_pass();
  if (!editing) {
    // Leaving the editor releases ImGui's active id and drops both memory entries, so the next
    // edit does not begin with a stale request or comparison.
    if (g.ActiveId == im_id) ImGui::ClearActiveID();
    ctx.memory().remove<bool>(clear_key(id));
    ctx.memory().remove<std::string>(text_key(id));
    if (ui.is_rect_visible(rect)) {
      Painter p = ui.painter().with_clip_rect(rect);
      const bool hint = text.empty();
      auto layout = p.layout(hint ? std::string(o.hint) : text, o.font, hint ? o.hint_color : o.text_color);
      p.text_layout({rect.left(), rect.center().y - layout->height() * 0.5f}, layout);
    }
    return r;
  }

  ctx.focus().note_text_input(id);
  const EditorStyle style(ui, rect, o.font, o.text_color, o.hint_color, o.selection);
  // The editor keeps its own copy while active: text changed by the caller starts it afresh.
  if (g.ActiveId == im_id && ctx.memory().get<std::string>(text_key(id)) != std::optional<std::string>(text)) {
    ImGui::ClearActiveID();
  }
  if (g.ActiveId != im_id) {
    // Activates the editor without a click that ImGui has seen. Both fields are reset after the
    // call so that they apply to this editor alone.
    g.NavActivateId = im_id;
    g.NavActivateFlags = ImGuiActivateFlags_PreferInput | ImGuiActivateFlags_TryToPreserveState;
  }
  // The kit handles Escape (clearing, then leaving the field); the editor must not revert.
  ImGui::SetKeyOwner(ImGuiKey_Escape, im_id + 1);
  // One byte more than the text leaves room for the closing null, and the zero fill supplies it. A
  // text of 300 bytes gets 301; short ones get 256, and further growth goes through the callback.
  std::vector<char> buf(std::max<std::size_t>(text.size() + 1, 256), '\0');
  std::copy(text.begin(), text.end(), buf.begin());
  CallbackData data{&buf, ctx.memory().take<bool>(clear_key(id)).value_or(false)};
  const std::string before = text;
  const std::string hint(o.hint);
  ImGui::InputTextEx(label.c_str(), hint.c_str(), buf.data(), static_cast<int>(buf.size()),
                     ImVec2(rect.width(), rect.height()),
                     ImGuiInputTextFlags_CallbackResize | ImGuiInputTextFlags_CallbackAlways, callback, &data);
  g.NavActivateId = 0;
  g.NavActivateFlags = ImGuiActivateFlags_None;
  keep_caret_blinking(ctx, im_id);
  // Reads up to the first null, through the vector because the callback may have moved the
  // storage.
  text.assign(buf.data());
  // ImGui draws the editor's text itself, from the atlas.
  ui.fonts().want_glyphs(text);
  // Stored after the edit, so a difference found next frame comes from the caller and not from
  // typing.
  ctx.memory().put(text_key(id), text);
  if (text != before) r.mark_changed();
  return r;
}

}  // namespace wenlo_kit::line_edit
