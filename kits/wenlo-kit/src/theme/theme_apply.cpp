/*
 * Installs a Theme into a Context and finds the theme in force again later. apply_theme builds a
 * style from the current one, installs it, and stores the theme with that style as a ThemeEntry in
 * the context's memory. of_ctx and of_ui start from such an entry and merge in what has changed in
 * the style since. A Ui may also carry a scoped entry on its stack, which wins over the one in the
 * context.
 */
#include "wenlo_kit/theme/theme_apply.hpp"

#include <any>
#include <memory>

#include "imgui.h"
#include "imgui_internal.h"
#include "wenlo_kit/ui/ui_ctx.hpp"

namespace wenlo_kit {
namespace {

// The id is computed once and then shared by the write in apply_theme and the reads below, which
// must agree on it.
WidgetId theme_id() {
  static const WidgetId id = WidgetId::from_string(kThemeMemoryId);
  return id;
}

// Lets apply_theme be called on each frame at little cost: an unchanged theme causes no new style.
bool same_theme_installed(const Theme& t, const Context& ctx) {
  const StyleSet& styles = ctx.styles();
  if ((styles.active() == ThemeMode::Dark) != t.dark) return false;
  // Identity of the installed style, not equality: a style someone else put in is replaced.
  const auto entry = ctx.memory().get<ThemeEntry>(theme_id());
  return entry && entry->theme == t && entry->style.get() == styles.style().get();
}

}  // namespace

void apply_theme(const Theme& t, Context& ctx) {
  if (same_theme_installed(t, ctx)) return;
  StyleSet& styles = ctx.styles();
  const StyleRef current = styles.style();
  // Works on a copy, so holders of the current style see no change, and settings that
  // apply_to_style leaves alone carry over.
  auto style = std::make_shared<KitStyle>(*current);
  t.apply_to_style(*style);
  // Both per-theme styles render text alike, whichever is active.
  ui_ctx::update_both_theme_styles(ctx, current->visuals.text_rendering);
  // The kit resolves the desktop preference itself; the toolkit is told dark or light.
  styles.set_preference(t.dark ? StylePreference::Dark : StylePreference::Light);
  // The same pointer goes to the context and into the entry. same_theme_installed compares the
  // two, so storing a copy of the style would make the next call install again.
  StyleRef installed = std::move(style);
  ui_ctx::set_style_arc(ctx, installed);
  if (ctx.imgui() != nullptr) apply_to_imgui_style(t, ctx.imgui()->Style);
  ctx.memory().put(theme_id(), ThemeEntry{std::move(installed), t});
}

const ThemeEntry* scoped_theme_tag_get(const UiStackFrame& frame) {
  const std::any* tag = frame.tag(kScopedThemeTag);
  // The pointer form of any_cast gives null for a tag of another type instead of throwing. The
  // result points into the frame's tag and is valid only as long as that tag.
  return tag == nullptr ? nullptr : std::any_cast<ThemeEntry>(tag);
}

void toolbar_button_style(KitStyle& style, const Theme& t) {
  WidgetStates& w = style.visuals.widgets;
  // Dropping the stroke in the four states keeps the titles flat, so hover and open show by fill
  // alone.
  for (WidgetVisuals* v : {&w.inactive, &w.hovered, &w.active, &w.open}) {
    v->bg_stroke = Stroke::none();
    v->corner_radius = CornerRadius::same(5);
  }
  w.inactive.weak_bg_fill = Color32::transparent();
  style.spacing.item_spacing.x = 1;
  style.spacing.button_padding = {7, 3};
  style.spacing.interact_size.y = 26;
  w.hovered.weak_bg_fill = t.surface_alt;
  w.open.weak_bg_fill = t.accent_tint;
}

float menu_bar_titles_width(const Ui& ui, std::span<const std::string_view> titles) {
  if (titles.empty()) return 0;
  const FontId font = ui.style().font(TextStyle::Button);
  float sum = 0;
  for (std::string_view title : titles) sum += layout_text(ui.fonts(), std::string(title), font, Color32{})->width();
  const auto n = static_cast<float>(titles.size());
  // The numbers come from toolbar_button_style: 7 of padding on both sides of a title and 1
  // between neighbours. Three titles with 90 of text need 42 + 90 + 2 = 134.
  return 14.0f * n + sum + (n - 1.0f);
}

namespace theme {

Theme apply_key(ThemeKey key, Context& ctx) {
  const Theme t = Theme::from_key(key, ctx.styles().system_theme());
  apply_theme(t, ctx);
  return t;
}

Theme apply_key_to_ui(ThemeKey key, Ui& ui) {
  const Theme t = apply_key(key, ui.ctx());
  // apply_key changes the context, while this Ui has a style of its own that must be set for the
  // rest of its pass.
  ui.set_style(ui.ctx().style());
  return t;
}

Theme of_ctx(const Context& ctx) {
  const StyleRef& style = ctx.style();
  // The entry's style is the base for the comparison, so later changes to the context's style show
  // up in the result. With no entry, the theme is estimated from the style alone.
  if (auto entry = ctx.memory().get<ThemeEntry>(theme_id())) return entry->theme.merge_style(*entry->style, *style);
  return Theme::from_style(*style);
}

Theme of_ui(const Ui& ui) {
  // Walks from the innermost frame outwards, so the nearest scoped theme wins.
  for (const UiStackFrame* frame = &ui.stack(); frame != nullptr; frame = frame->parent) {
    if (const ThemeEntry* tag = scoped_theme_tag_get(*frame)) return tag->theme.merge_style(*tag->style, ui.style());
  }
  if (auto entry = ui.ctx().memory().get<ThemeEntry>(theme_id())) {
    return entry->theme.merge_style(*entry->style, ui.style());
  }
  return Theme::from_style(ui.style());
}

}  // namespace theme
}  // namespace wenlo_kit
