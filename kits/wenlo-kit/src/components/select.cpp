/*
 * Draws a drop-down field with its popup list and writes the picked option back to the caller's
 * index. Select::show lays out the field, toggles the popup on a click and runs popup_content,
 * which filters the options, handles arrow keys and draws one option_row per match. Both change
 * the same local selection through a pointer in PopupContext and report a change by returning
 * true. The filter yields Match entries, so key steps count positions in the filtered list while
 * the stored value is an index into the full one. The field is painted last, once the popup has
 * had its turn.
 */
#include "wenlo_kit/components/select.hpp"

#include <algorithm>
#include <vector>

#include "wenlo_kit/animation/animation.hpp"
#include "wenlo_kit/components/search_field.hpp"
#include "wenlo_kit/components/separators.hpp"
#include "wenlo_kit/components/text_units.hpp"
#include "wenlo_kit/components/tooltip.hpp"
#include "wenlo_kit/i18n/kit_catalog.hpp"
#include "wenlo_kit/i18n/language.hpp"
#include "wenlo_kit/icons/icon_painter.hpp"
#include "wenlo_kit/input/focus.hpp"
#include "wenlo_kit/input/ui_input.hpp"
#include "wenlo_kit/menu/popup.hpp"
#include "wenlo_kit/paint/color_ops.hpp"
#include "wenlo_kit/paint/surface_painters.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"
#include "wenlo_kit/ui/scroll_area.hpp"

namespace wenlo_kit {

namespace {

constexpr IconCode kChevronDown = 5;
constexpr IconCode kChevronUp = 4;
constexpr IconCode kCheck = 131;

// The fourth channel gets v too, so the callers' number sets the strength of the colour and not
// just its shade.
Color32 grey(std::uint8_t v) { return Color32{v, v, v, v}; }

// An option that passed the filter. The index is its place in the full option span, not in the
// match list, and the pointer refers into that span, so a Match must not outlive it.
struct Match {
  std::size_t index;
  const SelectOption* option;
};

// The next enabled match from position `from` (none: the first or last) in direction step;
// disabled options are passed over.
std::optional<std::size_t> step_to(const std::vector<Match>& matches, std::optional<std::size_t> from, int step) {
  // Signed, because the walk may start at -1 and may step below zero.
  const auto n = static_cast<long>(matches.size());
  // Without a start the walk begins just outside the list, so a step of 1 lands on 0 and a step of
  // -1 lands on n - 1.
  long p = from ? static_cast<long>(*from) : (step > 0 ? -1 : n);
  // With unit steps this tries each match once and the starting one last, so a sole enabled match
  // returns itself. An empty list skips the loop and with it the division by n.
  for (long i = 0; i < n; ++i) {
    // The remainder of a negative number is negative in C++, hence the second addition of n. With
    // n = 5, going up from 0 gives -1, then 4; going down from 4 gives 5, then 0.
    p = ((p + step) % n + n) % n;
    if (matches[static_cast<std::size_t>(p)].option->enabled) return static_cast<std::size_t>(p);
  }
  // Reached when there are no matches or all of them are disabled.
  return std::nullopt;
}

// What the popup needs for one call of Select::show. It borrows the Select, the selection and the
// options by pointer, span and view, so it must not be kept beyond that call.
struct PopupContext {
  const Select* select;
  Theme theme;
  WidgetId select_id;
  WidgetId popup_id;
  float popup_width;
  bool just_opened;
  // Points at the local selection in Select::show; rows and arrow keys write the new index here.
  std::optional<std::size_t>* selected;
  std::span<const SelectOption> options;
  std::string_view empty_text;
  std::string_view clear_label;
};

// One option row; true when the user picked it.
bool option_row(Ui& ui, const PopupContext& c, const Match& m) {
  const SelectOption& o = *m.option;
  const Theme& t = c.theme;
  // An empty selection compares unequal to every index, so no row is then marked.
  const bool selected = *c.selected == std::optional<std::size_t>(m.index);
  const float height = o.detail ? 40.0f : 28.0f;
  const Vec2 size{ui.available_width(), height};
  Response r;
  if (o.enabled) {
    r = ui.allocate_exact_size(size, Sense::click()).second;
  } else {
    // A disabled row takes up the same space as an enabled one, but is allocated in a child scope
    // marked disabled.
    UiBuilder b;
    b.disabled = true;
    r = ui.scope_builder(b, [&](Ui& d) { return d.allocate_exact_size(size, Sense::click()).second; }).inner;
  }
  r.widget_info([&] { return WidgetInfo::selected_labeled(WidgetRole::SelectableLabel, o.enabled, selected, o.label); });
  const Rect rect = r.rect;
  // The 22 pixels for an icon are its width of 15 and a gap of 7.
  const float text_left = rect.left() + 8.0f + (o.icon != kNoIcon ? 22.0f : 0.0f);
  // The right 24 pixels are kept for the check mark. In a very narrow row the text area still
  // stays 8 wide instead of turning inside out.
  const Rect text_area{{text_left, rect.top()}, {std::max(rect.right() - 24.0f, text_left + 8.0f), rect.bottom()}};
  if (ui.is_rect_visible(rect)) {
    Painter p = ui.painter().with_clip_rect(ui.clip_rect());
    if (!o.enabled) p.multiply_opacity(0.45f);
    // The hover and focus fill takes precedence, so a selected row under the pointer loses its
    // paler tint and the accent bar but keeps its check mark.
    if (r.hovered() || r.has_focus()) {
      p.rect_filled(rect, CornerRadius::same(6), t.accent_tint);
    } else if (selected) {
      p.rect_filled(rect, CornerRadius::same(6), t.accent_tint.gamma_multiply(0.55f));
      // The bar leaves 5 pixels above and below: 18 high in a 28 pixel row, 30 high in a 40 pixel
      // row.
      const float bar_h = std::max(height - 10.0f, 8.0f);
      p.rect_filled(Rect{{rect.left() + 1.25f, rect.center().y - bar_h * 0.5f}, {rect.left() + 3.75f, rect.center().y + bar_h * 0.5f}},
                    CornerRadius::from_float(1.5f), t.accent);
    }
    if (r.has_focus()) p.rect_stroke(rect.shrink(0.5f), CornerRadius::same(5), Stroke{1.0f, t.accent}, StrokeKind::Inside);
    const Color32 ink = selected ? t.accent_strong : t.text;
    if (o.icon != kNoIcon) {
      paint_icon(o.icon, p, Rect::from_min_size({rect.left() + 8.0f, rect.center().y - 7.5f}, {15.0f, 15.0f}), ink);
    }
    Painter text = p.with_clip_rect(text_area);
    auto label = text.layout(std::string(o.label), FontId::proportional(13.0f), ink);
    if (o.detail) {
      text.text_layout({text_left, rect.top() + 5.0f}, label);
      text.text_layout({text_left, rect.top() + 22.0f},
                       text.layout(std::string(*o.detail), FontId::proportional(11.0f), t.text_muted));
    } else {
      text.text_layout({text_left, rect.center().y - label->height() * 0.5f}, label);
    }
    if (selected) paint_icon(kCheck, p, Rect::from_center_size({rect.right() - 13.0f, rect.center().y}, {14.5f, 14.5f}), t.accent_strong);
  }
  const Painter measure = ui.painter();
  // Compares the full text widths with the clipped text area. A row 220 wide without an icon
  // leaves 220 - 24 - 8 = 188 pixels, so a wider label or detail gets the tooltip.
  const bool clipped =
      measure.layout(std::string(o.label), FontId::proportional(13.0f), t.text)->width() > text_area.width() ||
      (o.detail && measure.layout(std::string(*o.detail), FontId::proportional(11.0f), t.text)->width() > text_area.width());
  if (clipped) {
    std::string tip(o.label);
    if (o.detail) tip += "\n" + std::string(*o.detail);
    show_hover_tooltip(ui, r, tip);
  }
  if (!o.enabled || !r.clicked_with(PointerButton::Primary)) return false;
  // Picking the row that is already selected still closes the popup, but returns false so that no
  // change is reported.
  popup::close(ui.ctx(), c.popup_id);
  if (selected) return false;
  *c.selected = m.index;
  return true;
}

// The popup's content; true when the selection changed.
bool popup_content(Ui& ui, const PopupContext& c) {
  const Theme& t = c.theme;
  Context& ctx = ui.ctx();
  ui.set_width(std::max(c.popup_width - 14.0f, 80.0f));
  std::string filter;
  if (c.select->search != nullptr) {
    ui.add_space(2.0f);
    const float field_w = std::max(ui.available_width() - 4.0f, 72.0f);
    ui.add_space(2.0f);
    const WidgetId field_id = c.select_id.child("search");
    search_field_ui(SearchField{.width = std::max(field_w, 72.0f),
                                .text = *c.select->search,
                                .placeholder = c.select->search_placeholder.value_or(""),
                                .clear_label = c.clear_label,
                                .size = ControlSize::Small,
                                .id = field_id},
                    ui);
    // Asked for only in the frame that opened the popup; a request in every frame would pull the
    // focus back whenever the user moved it elsewhere.
    if (c.just_opened) ui_state::request_focus(ctx, field_id.child("input"));
    ui.add_space(3.0f);
    separator_line(ui, t);
    ui.add_space(2.0f);
    // option_matches lowers only the option's text, so the query has to be lowered here. Trimming
    // makes a query of nothing but spaces match everything.
    filter = text_units::to_lower(text_units::trim_white_space(*c.select->search));
  }
  std::vector<Match> matches;
  for (std::size_t i = 0; i < c.options.size(); ++i) {
    if (select::option_matches(filter, c.options[i])) matches.push_back({i, &c.options[i]});
  }
  bool changed = false;
  if (!matches.empty()) {
    // Runs before the rows are drawn, so they already show the new selection. With no matches the
    // arrow key is not consumed.
    if (const auto step = ui_input::consume_vertical_arrow(ctx)) {
      std::optional<std::size_t> at;
      // Translates the selected index into a position among the matches. If the filter hides the
      // selected option, at stays empty and step_to starts from an end of the list.
      for (std::size_t p = 0; p < matches.size(); ++p) {
        if (*c.selected == std::optional<std::size_t>(matches[p].index)) at = p;
      }
      // SIZE_MAX stands for no selection, so a first pick counts as a change, while wrapping round
      // to the same option does not. If the filter leaves options 1 and 3 and 1 is selected, a
      // step down goes from position 0 to 1 and stores index 3.
      if (const auto next = step_to(matches, at, *step); next && matches[*next].index != c.selected->value_or(SIZE_MAX)) {
        *c.selected = matches[*next].index;
        changed = true;
      }
    }
    // Eight one-line rows fit: 8 * 28 plus 7 gaps of 2 is 238. A ninth would need 268 and makes
    // the list scroll.
    ScrollArea::vertical()
        .id_salt(std::to_string(c.select_id.child("options-scroll").value()))
        .max_height(256.0f)
        .show(ui, [&](Ui& list) {
          list.set_width(ui.available_width());
          list.style_mut().spacing.item_spacing.y = 2.0f;
          // option_row must stand on the left of the ||; the other way round, the rows after a
          // change would be skipped and not drawn in this frame.
          for (const Match& m : matches) changed = option_row(list, c, m) || changed;
        });
  } else {
    ui.add_space(8.0f);
    ui.with_layout(Layout::top_down(Align::Center), [&](Ui& centred) {
      centred.label(std::string(c.empty_text), FontId::proportional(12.0f), t.text_muted);
    });
    ui.add_space(8.0f);
  }
  return changed;
}

}  // namespace

namespace select {

// Looks for the query anywhere in the label or the detail, ignoring the case of the option. The
// query must already be in lower case: "dar" finds "Dark", but "Dar" would not. An empty query
// matches every option.
bool option_matches(std::string_view query, const SelectOption& option) {
  if (query.empty()) return true;
  if (text_units::to_lower(option.label).find(query) != std::string::npos) return true;
  return option.detail && text_units::to_lower(*option.detail).find(query) != std::string::npos;
}

}  // namespace select

// Paints the closed field from back to front: shadow and focus ring, fill, highlight, border,
// icon, text and chevron. It changes no selection or popup state.
void paint_select_field(Ui& ui, const Theme& t, const SelectField& f) {
  const bool enabled = ui.is_enabled();
  // The target stays at 1 while the popup is open, so the field keeps its hover look when the
  // pointer moves into the list. A disabled field heads for 0.
  const float hover = animation::transition(0.1f, Easing::EaseOutCubic, ui.ctx(), f.id.child("hover"),
                                            enabled && (f.open || f.hovered) ? 1.0f : 0.0f, t.reduced_motion, true)
                          .value;
  Painter outer = ui.painter();
  if (!enabled) outer.multiply_opacity(0.45f);
  // The shadow and the ring go through outer because they reach beyond the field, while p is
  // clipped to it. The opacity is set before this copy so that both painters fade alike.
  Painter p = outer.with_clip_rect(f.rect);
  const CornerRadius r = CornerRadius::same(f.radius);
  const Color32 base = t.dark ? color::mix(t.surface, t.surface_alt, 0.72f) : t.surface;
  const Color32 fill = color::mix(base, t.surface_alt, 0.7f * hover);
  const bool ring = f.open || f.focused;
  const Stroke border = ring ? Stroke{1.5f, t.accent} : Stroke{1.0f, color::mix(base, t.border, t.dark ? 0.36f : 0.48f)};
  if (enabled) {
    paint::shadow_if_visible(outer, f.rect, r, theme::elevation_shadow(t.dark, 0));
    if (ring) paint::double_outline(outer, f.rect, r, t.accent);
  }
  if (t.dark) {
    paint::gradient_rounded_rect(p, f.rect, r, vec2_splat(fill));
    paint::top_highlight(p, f.rect, r, grey(14));
  } else {
    p.rect_filled(f.rect, r, fill);
    paint::top_highlight(p, f.rect, r, grey(80));
  }
  p.rect_stroke(f.rect, r, border, StrokeKind::Inside);
  float x = f.rect.left() + 10.0f;
  const float cy = f.rect.center().y;
  const Color32 ink = f.has_value ? t.text : t.text_muted;
  if (f.icon != kNoIcon) {
    paint_icon(f.icon, p, Rect::from_center_size({x + 7.0f, cy}, {15.0f, 15.0f}), ink);
    // The icon ends 14.5 pixels past the old x, so a step of 21 leaves a gap of 6.5 before the
    // text.
    x += 21.0f;
  }
  // The chevron spans from 21 to 7 pixels off the right edge; stopping the text at 26 keeps 5
  // pixels clear. The max keeps the clip from inverting in a narrow field.
  Painter text = outer.with_clip_rect(Rect{{x, f.rect.top()}, {std::max(x, f.rect.right() - 26.0f), f.rect.bottom()}});
  auto layout = text.layout(std::string(f.text), FontId::proportional(f.text_size), ink);
  text.text_layout({x, cy - layout->height() * 0.5f}, layout);
  paint_icon(f.open ? kChevronUp : kChevronDown, p, Rect::from_center_size({f.rect.right() - 14.0f, cy}, {14.0f, 14.0f}),
             t.text_muted);
}

// Works on a clamped copy of the index and writes it back at the end. The response is marked
// changed only for a pick or an arrow step in the popup.
Response Select::show(Ui& ui, std::size_t& index, std::span<const SelectOption> options) const {
  Context& ctx = ui.ctx();
  std::optional<std::size_t> selected;
  // An index past the end falls to the last option: 7 with three options becomes 2. With no
  // options there is no selection.
  if (!options.empty()) selected = std::min(index, options.size() - 1);

  const Theme t = theme::of_ui(ui);
  const WidgetId select_id = ui.make_id(id_source);
  const WidgetId popup_id = select_id.child("popup");
  // Closed here so that a popup left open does not come back when the field is enabled again.
  if (!ui.is_enabled()) popup::close(ctx, popup_id);
  const bool comfortable = t.comfortable;
  const float height = control_height(size, comfortable);
  const float text_size = control_text_size(size, comfortable);
  const float w = width.value_or(180.0f);
  // A width that is not a number means all the available width, and a missing one means 180. The
  // allocation below still takes at least 72.
  const float m = std::isnan(w) ? ui.available_width() : std::min(ui.available_width(), w);
  const Rect rect = ui.allocate_exact_size({std::max(m, 72.0f), height}, Sense::hover()).first;
  // Clicks are read under select_id, from which the popup, search and hover ids are derived too,
  // so all state of one select hangs on id_source.
  Response response = ui.interact(rect, select_id, Sense::click());

  const CatalogLanguage language = i18n::window::current_language(ctx);
  const bool has_value = selected && *selected < options.size();
  std::string_view text = placeholder.value_or(i18n::kit_translate(language, "select.prompt"));
  IconCode icon = default_icon;
  if (has_value) {
    text = options[*selected].label;
    if (options[*selected].icon != kNoIcon) icon = options[*selected].icon;
  }
  response.widget_info([&] { return WidgetInfo::labeled(WidgetRole::ComboBox, ui.is_enabled(), text); });

  bool just_opened = false;
  if (ui.is_enabled() && response.clicked()) {
    // Must be asked before the toggle, which reverses the answer. The search text is then cleared,
    // so each opening by click starts with the full list.
    just_opened = !popup::is_open(ctx, popup_id);
    popup::toggle(ctx, popup_id);
    if (just_opened && search != nullptr) search->clear();
  }
  // A field 180 wide gets a popup of 220. On a screen 200 wide the limit is max(176, 140), so the
  // popup shrinks to 176.
  const float popup_w = std::min(popup_width.value_or(std::max(m, 220.0f)), std::max(ctx.screen_rect().width() - 24.0f, 140.0f));

  bool changed = false;
  if (ui.is_enabled()) {
    // The popup's look is set on a copy, which leaves the style of the surrounding ui as it was.
    auto style = std::make_shared<KitStyle>(ui.style());
    style->spacing.menu_margin = Margin::same(5.0f);
    style->spacing.menu_width = popup_w;
    style->visuals.menu_corner_radius = CornerRadius::same(10);
    style->visuals.window_fill = t.surface;
    style->visuals.window_stroke = Stroke{1.0f, t.border};
    const ElevationShadow e = theme::elevation_shadow(t.dark, 2);
    style->visuals.popup_shadow = Shadow{{static_cast<float>(e.offset_x), static_cast<float>(e.offset_y)},
                                         static_cast<float>(e.blur), static_cast<float>(e.spread), e.color};
    const PopupContext c{this, t, select_id, popup_id, popup_w, just_opened, &selected, options,
                         empty_text.value_or(i18n::kit_translate(language, "select.empty")),
                         clear_label.value_or(i18n::kit_translate(language, "search.clear"))};
    const auto shown = popup::below_widget(ui, popup_id, response, style, popup_w, [&](Ui& inner) {
      const bool picked = theme::scoped(t, inner, [&](Ui& scoped) { return popup_content(scoped, c); }).inner;
      // Over the popup's frame, which is painted below its content (last frame's rectangle).
      if (const auto area = popup::last_rect(ctx, popup_id)) {
        Painter top = inner.painter();
        top.set_clip_rect(*area);
        paint::top_highlight(top, *area, CornerRadius::same(10), grey(t.dark ? 24 : 150));
      }
      return picked;
    });
    // No result from the popup counts as no change.
    changed = shown.value_or(false);
  }
  if (ui.is_rect_visible(rect)) {
    // The open state is asked again here, so a pick that closed the popup turns the chevron back
    // at once. Text and icon were chosen before the popup ran and follow on the next call.
    paint_select_field(ui, t,
                       SelectField{rect, select_id, static_cast<std::uint8_t>(size == ControlSize::Large ? 6 : 5), text_size,
                                   popup::is_open(ctx, popup_id), response.hovered(), response.has_focus(), has_value, icon,
                                   text});
  }
  // With an empty option list the caller's index is left untouched. A clamped index is written
  // back without marking a change.
  if (selected) index = *selected;
  if (changed) response.mark_changed();
  return response;
}

}  // namespace wenlo_kit
