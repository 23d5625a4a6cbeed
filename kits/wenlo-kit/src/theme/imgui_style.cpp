/*
 * Translates a Theme into ImGui's style, so that plain ImGui widgets match the kit's own. It first
 * mixes the few in-between colours, then assigns the colour table, and last sets rounding and
 * spacing. Style fields that are not assigned keep their values, so the function can be applied
 * again to the same style after a theme change.
 */
#include <algorithm>

#include "imgui.h"
#include "wenlo_kit/paint/color_ops.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"

namespace wenlo_kit {
namespace {

// ImGui stores style colours as four floats from 0 to 1, so the colour passes through its packed
// 32-bit form.
ImVec4 rgba(Color32 c) { return ImGui::ColorConvertU32ToFloat4(c.to_imgui()); }

}  // namespace

void apply_to_imgui_style(const Theme& t, ImGuiStyle& style) {
  using theme::mix_color;
  // These mixes use the same colours and weights as Theme::apply_to_style. Change both together,
  // or ImGui widgets and kit widgets will drift apart.
  const Color32 inactive_fill = mix_color(t.bg_raised, t.surface_alt, 0.35f);
  // The light theme gets a weaker tint. White mixed with the light blue accent (67, 83, 255) at
  // 0.07 gives (242, 243, 255).
  const Color32 hovered_fill = mix_color(t.surface, t.accent, t.dark ? 0.14f : 0.07f);
  const Color32 hovered_frame = mix_color(t.bg_raised, t.accent, t.dark ? 0.14f : 0.06f);
  // In the dark theme, (21, 23, 30) mixed 0.55 of the way to (45, 49, 63) gives (34, 37, 48), a
  // bar that stands out a little from its track.
  const Color32 grab = mix_color(t.bg_raised, t.border, 0.55f);
  const Color32 none = Color32::transparent();
  ImVec4* c = style.Colors;
  c[ImGuiCol_Text] = rgba(t.text);
  c[ImGuiCol_TextDisabled] = rgba(t.text_muted);
  c[ImGuiCol_WindowBg] = rgba(t.bg);
  // Child windows have no fill of their own and show the surface they sit on, be it window or
  // popup.
  c[ImGuiCol_ChildBg] = rgba(none);
  c[ImGuiCol_PopupBg] = rgba(t.surface);
  c[ImGuiCol_Border] = rgba(t.border);
  c[ImGuiCol_BorderShadow] = rgba(none);
  c[ImGuiCol_FrameBg] = rgba(t.surface);
  c[ImGuiCol_FrameBgHovered] = rgba(hovered_frame);
  c[ImGuiCol_FrameBgActive] = rgba(t.accent_tint);
  c[ImGuiCol_TitleBg] = rgba(t.bg_raised);
  c[ImGuiCol_TitleBgActive] = rgba(t.bg_raised);
  c[ImGuiCol_TitleBgCollapsed] = rgba(t.bg_raised);
  c[ImGuiCol_MenuBarBg] = rgba(t.bg_raised);
  c[ImGuiCol_ScrollbarBg] = rgba(t.bg_raised);
  c[ImGuiCol_ScrollbarGrab] = rgba(grab);
  c[ImGuiCol_ScrollbarGrabHovered] = rgba(mix_color(t.border, t.accent, 0.55f));
  c[ImGuiCol_ScrollbarGrabActive] = rgba(t.accent);
  c[ImGuiCol_CheckMark] = rgba(t.accent);
  c[ImGuiCol_SliderGrab] = rgba(t.accent);
  c[ImGuiCol_SliderGrabActive] = rgba(t.accent_strong);
  // A resting button has its own raised fill while a frame uses the plain surface. When pressed,
  // both take accent_tint.
  c[ImGuiCol_Button] = rgba(inactive_fill);
  c[ImGuiCol_ButtonHovered] = rgba(hovered_fill);
  c[ImGuiCol_ButtonActive] = rgba(t.accent_tint);
  // Selected and pressed rows share accent_tint, so pressing a selected row does not change its
  // fill. Hovering does.
  c[ImGuiCol_Header] = rgba(t.accent_tint);
  c[ImGuiCol_HeaderHovered] = rgba(hovered_frame);
  c[ImGuiCol_HeaderActive] = rgba(t.accent_tint);
  c[ImGuiCol_Separator] = rgba(t.border);
  c[ImGuiCol_SeparatorHovered] = rgba(t.accent);
  c[ImGuiCol_SeparatorActive] = rgba(t.accent_strong);
  // The grip stays invisible until the pointer reaches it.
  c[ImGuiCol_ResizeGrip] = rgba(none);
  c[ImGuiCol_ResizeGripHovered] = rgba(t.accent);
  c[ImGuiCol_ResizeGripActive] = rgba(t.accent_strong);
  c[ImGuiCol_Tab] = rgba(t.bg_raised);
  c[ImGuiCol_TabHovered] = rgba(hovered_frame);
  // The selected tab takes the surface colour, and its unfocused twin below gets the same, so
  // losing focus does not change the tabs.
  c[ImGuiCol_TabActive] = rgba(t.surface);
  c[ImGuiCol_TabUnfocused] = rgba(t.bg_raised);
  c[ImGuiCol_TabUnfocusedActive] = rgba(t.surface);
  c[ImGuiCol_PlotLines] = rgba(t.accent);
  c[ImGuiCol_PlotLinesHovered] = rgba(t.accent_strong);
  c[ImGuiCol_PlotHistogram] = rgba(t.accent);
  c[ImGuiCol_PlotHistogramHovered] = rgba(t.accent_strong);
  c[ImGuiCol_TableHeaderBg] = rgba(t.bg_raised);
  c[ImGuiCol_TableBorderStrong] = rgba(t.border);
  c[ImGuiCol_TableBorderLight] = rgba(t.hairline());
  c[ImGuiCol_TableRowBg] = rgba(none);
  c[ImGuiCol_TableRowBgAlt] = rgba(t.bg_raised);
  // Translucent, so that what lies under the selection still shows through.
  c[ImGuiCol_TextSelectedBg] = rgba(color::with_alpha(t.accent, 90));
  c[ImGuiCol_DragDropTarget] = rgba(t.accent);
  c[ImGuiCol_NavHighlight] = rgba(t.accent);
  c[ImGuiCol_NavWindowingHighlight] = rgba(t.accent);
  c[ImGuiCol_NavWindowingDimBg] = rgba(Color32::from_rgba_unmultiplied(0, 0, 0, 90));
  // The dark theme dims more strongly, since a light veil hardly shows on a background that is
  // nearly black.
  c[ImGuiCol_ModalWindowDimBg] = rgba(Color32::from_rgba_unmultiplied(0, 0, 0, t.dark ? 140 : 90));

  // Window padding, border and minimum size stay as the kit's layers need them.
  style.PopupRounding = 10;
  style.PopupBorderSize = 1;
  style.ChildRounding = 6;
  style.FrameRounding = 6;
  style.GrabRounding = 6;
  style.TabRounding = 6;
  style.ScrollbarRounding = 3;
  style.ScrollbarSize = 6;
  // Spacing and padding match the item_spacing and button_padding that Theme::apply_to_style sets
  // for the same density.
  style.ItemSpacing = t.comfortable ? ImVec2(8, 8) : ImVec2(6, 4);
  style.FramePadding = t.comfortable ? ImVec2(10, 5) : ImVec2(8, 3);
  style.GrabMinSize = 12;
}

}  // namespace wenlo_kit
