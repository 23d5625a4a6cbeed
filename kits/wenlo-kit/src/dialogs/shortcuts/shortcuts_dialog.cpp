/*
 * Shows a sheet of keyboard shortcuts that can be narrowed by search text and by section. Each
 * pass loads the stored search from the context and filters the sections, then draws the search
 * box and the section chips, either of which may change the search and cause a second filtering.
 * What remains is drawn as groups of rows with key caps, or as an empty message with a clear
 * button. The search is written back at the end of the pass, so ShortcutsDialog itself holds only
 * input and is never modified here.
 */
#include "wenlo_kit/dialogs/shortcuts/shortcuts_dialog.hpp"

#include <algorithm>
#include <cmath>

#include "wenlo_kit/components/button.hpp"
#include "wenlo_kit/components/chip.hpp"
#include "wenlo_kit/components/display_text.hpp"
#include "wenlo_kit/components/separators.hpp"
#include "wenlo_kit/components/text_fit.hpp"
#include "wenlo_kit/components/text_units.hpp"
#include "wenlo_kit/dialogs/parts/dialog_text.hpp"
#include "wenlo_kit/dialogs/parts/row_end.hpp"
#include "wenlo_kit/dialogs/shortcuts/search_box.hpp"
#include "wenlo_kit/dialogs/surface/sheet.hpp"
#include "wenlo_kit/icons/icon_painter.hpp"
#include "wenlo_kit/memory/dialog_state.hpp"
#include "wenlo_kit/memory/motion.hpp"
#include "wenlo_kit/menu/shortcut_label.hpp"
#include "wenlo_kit/paint/color_ops.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"
#include "wenlo_kit/ui/scroll_area.hpp"

namespace wenlo_kit {

namespace {

using dialogs::mono;
using dialogs::regular;

constexpr IconCode kKeyboardIcon = 205;
constexpr IconCode kMagnifier = 1;
constexpr IconCode kCloseIcon = 76;

bool contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

// Cuts a shortcut text into its alternatives at " / ", spaces included, so a slash that is itself
// a key, as in "Ctrl+/", is not a cut. For "Ctrl+Y / Ctrl+Shift+Z" the separator is found at 6 and
// the next search starts at 9. Empty input yields one empty piece, because the push comes before
// the end test. The pieces are views into keys and must not outlive its text.
std::vector<std::string_view> alternatives(std::string_view keys) {
  std::vector<std::string_view> out;
  std::size_t at = 0;
  while (true) {
    const std::size_t next = keys.find(" / ", at);
    out.push_back(text_units::trim_white_space(keys.substr(at, next == std::string_view::npos ? keys.npos : next - at)));
    if (next == std::string_view::npos) return out;
    at = next + 3;
  }
}

// Paints one key as a raised cap; h is the hover strength from 0 to 1 and shifts face, edge and
// text towards the accent. Space is allocated before the visibility test, so a cap that is out of
// view still takes its place in the row.
void key_cap(Ui& ui, const Theme& th, std::string_view key, float h) {
  Painter p = ui.painter();
  const auto text = layout_text_line(p, key, mono(11.0f));
  const auto [rect, response] = ui.allocate_exact_size({std::max(text->width() + 16.0f, 26.0f), 24.0f}, Sense::hover());
  if (!ui.is_rect_visible(rect)) return;
  Painter cap = p.with_clip_rect(rect);
  const Color32 white = Color32::white();
  const Color32 depth = th.dark ? color::shade(th.bg, false, 0.25f) : color::mix(th.border, th.text, 0.10f);
  const Color32 face = th.dark ? color::mix(color::mix(th.surface_alt, th.text, 0.07f), th.accent, 0.14f * h)
                               : color::mix(color::mix(th.bg_raised, white, 0.72f), th.accent, 0.08f * h);
  const Color32 edge = color::mix(color::mix(th.border, th.text, th.dark ? 0.16f : 0.09f), th.accent_strong, 0.65f * h);
  // The face ends 2 above the bottom of the cap, which leaves a strip of the depth colour showing
  // as the lower edge.
  const Rect face_rect{rect.min, {rect.max.x, rect.max.y - 2.0f}};
  cap.rect_filled(rect, CornerRadius::same(6), depth);
  cap.rect(face_rect, CornerRadius::same(5), face, Stroke{1.0f, edge}, StrokeKind::Inside);
  const std::uint8_t hl = th.dark ? 24 : 210;
  cap.line_segment({rect.min.x + 5.0f, rect.min.y + 1.0f}, {rect.max.x - 5.0f, rect.min.y + 1.0f},
                   Stroke{1.0f, Color32{hl, hl, hl, hl}});
  // Centred on the face rather than on the full cap, so the text sits 1 higher than the middle of
  // the allocated rect.
  const Vec2 at = face_rect.center() - text->size * 0.5f;
  paint_text_layout_tinted(cap, at.x, at.y, text, color::mix(th.text, th.accent_strong, 0.45f * h));
  response.widget_info([&] { return WidgetInfo::labeled(WidgetRole::Label, ui.is_enabled(), key); });
}

void group_header(Ui& ui, const Theme& th, const FilteredGroup& g) {
  ui.horizontal([&](Ui& row) {
    // Automatic spacing is off, so the explicit gaps below are the only ones.
    row.style_mut().spacing.item_spacing.x = 0.0f;
    row.add_space(8.0f);
    const auto [icon, r] = row.allocate_exact_size({13.0f, 13.0f}, Sense::hover());
    Painter p = row.painter();
    paint_icon(g.icon, p, icon, th.accent_strong);
    row.add_space(6.0f);
    dialogs::line_text(row, g.title, dialogs::strong(11.5f), th.text_muted);
    dialogs::row_end(row, [&](Ui& end) {
      end.add_space(8.0f);
      // The number counts the rows left after filtering, not the size of the section.
      dialogs::line_text(end, std::to_string(g.rows.size()), regular(10.5f), th.text_muted.gamma_multiply(0.72f));
    });
  });
}

// Draws every group with one shared key_width, so descriptions wrap at the same width throughout
// the list.
void rows(Ui& ui, const ShortcutsDialog& d, const Theme& th, const FilteredShortcuts& groups, float key_width) {
  const float W = ui.available_width();
  for (std::size_t gi = 0; gi < groups.size(); ++gi) {
    const FilteredGroup& g = groups[gi];
    if (gi > 0) {
      ui.add_space(8.0f);
      separator_line(ui, th);
      ui.add_space(10.0f);
    }
    group_header(ui, th, g);
    ui.add_space(4.0f);
    ui.scope([&](Ui& col) {
      col.style_mut().spacing.item_spacing.y = 2.0f;
      const float avail = std::max(W, 220.0f);
      // The 36 covers side margins, the gap before the keys and some slack. With avail 400 and
      // key_width 100, descriptions wrap at 264.
      const float wrap = std::max(avail - key_width - 36.0f, 100.0f);
      for (std::size_t j = 0; j < g.rows.size(); ++j) {
        const auto& [keys, description] = g.rows[j];
        Painter p = col.painter();
        const auto desc = p.layout(std::string(description), regular(12.5f), th.text, wrap);
        const float h = std::max(desc->height() + 12.0f, 32.0f);
        const auto [rect, response] = col.allocate_exact_size({avail, h}, Sense::hover());
        // The section's index in the unfiltered list is part of the id, so rows at the same
        // position in different groups keep separate hover state.
        const WidgetId row_id = d.id.child("dk-sc-row").child("", g.section).with(j);
        // Runs before the visibility test, so the hover value is also updated for rows that are
        // out of view.
        const float t = timeline::hover(col.ctx(), row_id, response.hovered());
        if (!col.is_rect_visible(rect)) continue;
        if (t > 0.005f) {
          // Rounded and clamped to 0..255 before the narrowing cast; a dark theme at t = 0.5 gives
          // an alpha of 100.
          const float a = std::clamp(std::round(t * (th.dark ? 200.0f : 180.0f)), 0.0f, 255.0f);
          p.rect_filled(rect, CornerRadius::same(7), color::with_alpha(th.surface_alt, static_cast<std::uint8_t>(a)));
        }
        p.text_layout({rect.min.x + 8.0f, rect.center().y - desc->height() / 2.0f}, desc);
        response.widget_info([&] { return WidgetInfo::labeled(WidgetRole::Label, true, description); });
        const float keys_w = shortcut_keys_width(p, keys);
        // Right-aligns the caps but never lets them start inside the description column. With
        // avail 400, key_width 100 and wrap 264, keys 60 wide start at 400 - 8 - 60 = 332, while
        // keys 150 wide are held to 108 and start at 284, just past the column limit of 282.
        const float left =
            std::max(rect.min.x + 8.0f + wrap + 10.0f, rect.max.x - 8.0f - std::min(key_width + 8.0f, keys_w));
        const float right = left + std::max(rect.max.x - 8.0f - left, 40.0f);
        // The row's space is already taken, so the caps get their own Ui laid over its right part,
        // 24 high and centred vertically.
        UiBuilder b;
        b.max_rect = Rect{{left, rect.center().y - 12.0f}, {right, rect.center().y + 12.0f}};
        b.layout = Layout::left_to_right(Align::Center);
        Ui caps(col, b);
        // Clipping to both rects cuts long chords at the row's margin and still respects the
        // scroll area's edge.
        caps.set_clip_rect(b.max_rect->intersect(col.clip_rect()));
        caps.style_mut().spacing.item_spacing.x = 0.0f;
        shortcuts::key_caps(caps, th, keys, t);
      }
    });
  }
}

// Returns true when the clear button was clicked; resetting the search is left to the caller.
bool empty_state(Ui& ui, const Theme& th, const DialogTexts& t, const shortcuts::Search& s) {
  bool cleared = false;
  const std::string_view trimmed = text_units::trim_white_space(s.query);
  ui.with_layout(Layout::top_down(Align::Center), [&](Ui& col) {
    // A query of blanks counts as no query and gets the general message instead of one quoting it.
    const std::string message =
        trimmed.empty() ? std::string(t.no_results) : fill_placeholder(t.no_shortcuts_match, "query", trimmed);
    col.add_space(28.0f);
    const auto [icon, r] = col.allocate_exact_size({22.0f, 22.0f}, Sense::hover());
    Painter p = col.painter();
    paint_icon(kMagnifier, p, icon, th.text_muted.gamma_multiply(0.65f));
    col.add_space(8.0f);
    dialogs::line_text(col, message, regular(12.5f), th.text_muted);
    // The button appears only when there is something to clear: a query that is not blank, or a
    // chosen section.
    if (!trimmed.empty() || s.category) {
      col.add_space(10.0f);
      Button b = Button::ghost(t.clear);
      b.size = ControlSize::Small;
      b.leading_icon = kCloseIcon;
      if (dialog_button(col, b).clicked()) cleared = true;
    }
    col.add_space(24.0f);
  });
  return cleared;
}

// One chip per section, wrapped onto more rows when they do not fit.
bool category_chips(Ui& ui, std::span<const ShortcutSection> sections, std::optional<std::size_t>& category) {
  bool changed = false;
  const float avail = ui.available_width();
  const Painter p = ui.painter();
  // Starts with one empty line so that back() is valid for the first chip.
  std::vector<std::vector<std::size_t>> lines(1);
  float used = 0.0f;
  for (std::size_t i = 0; i < sections.size(); ++i) {
    // The 40 is an allowance for what the chip draws around its title, so rows are planned before
    // any chip is laid out.
    const float w = text_width(p, sections[i].title, regular(12.0f)) + 40.0f;
    // A line that is still empty accepts any chip, so one wider than avail gets a row of its own
    // instead of leaving a blank row. With avail 300 and chips of 120, the second fits at 126 +
    // 120 = 246, but the third would reach 372 and wraps.
    if (!lines.back().empty() && used + w > avail) {
      lines.emplace_back();
      used = 0.0f;
    }
    lines.back().push_back(i);
    used += w + 6.0f;
  }
  ui.scope([&](Ui& col) {
    col.style_mut().spacing.item_spacing = {6.0f, 6.0f};
    for (const auto& line : lines) {
      col.horizontal([&](Ui& row) {
        for (std::size_t i : line) {
          Chip chip;
          chip.label = sections[i].title;
          chip.icon = sections[i].icon;
          chip.size = ControlSize::Small;
          chip.selected = category == i;
          if (remove_chip_ui(row, chip).response.clicked()) {
            // Clicking the selected chip removes the section filter; clicking another replaces it,
            // so at most one section is selected.
            category = category == i ? std::nullopt : std::optional<std::size_t>(i);
            changed = true;
          }
        }
      });
    }
  });
  return changed;
}

}  // namespace

namespace shortcuts {

Search load_search(Context& ctx, WidgetId dialog, std::size_t section_count) {
  return {query_get(ctx, dialog), category_get(ctx, dialog, section_count)};
}

// Keeps the rows that satisfy both the category and the query, ignoring case and outer blanks. A
// match in a section's title keeps all its rows; otherwise a row needs a match in its description
// or keys. A blank query keeps every row of the allowed sections, and groups left without rows are
// dropped.
FilteredShortcuts filter(std::span<const ShortcutSection> sections, std::string_view query,
                         std::optional<std::size_t> category) {
  const std::string needle = text_units::to_lower(text_units::trim_white_space(query));
  FilteredShortcuts out;
  for (std::size_t s = 0; s < sections.size(); ++s) {
    if (category && *category != s) continue;
    const ShortcutSection& section = sections[s];
    const bool whole = !needle.empty() && contains(text_units::to_lower(section.title), needle);
    // Stores the index s from the full list, because positions in the result shift once sections
    // are skipped.
    FilteredGroup g{{}, section.title, s, section.icon};
    for (const ShortcutRow& row : section.rows) {
      std::string display = shortcut_modifier_labels(row.keys);
      // Keys are searched both as written in the section and as displayed, so either spelling
      // finds the row.
      const bool keep = needle.empty() || whole || contains(text_units::to_lower(row.description), needle) ||
                        contains(text_units::to_lower(row.keys), needle) ||
                        contains(text_units::to_lower(display), needle);
      if (keep) g.rows.emplace_back(std::move(display), row.description);
    }
    if (!g.rows.empty()) out.push_back(std::move(g));
  }
  return out;
}

// Draws the alternatives of one shortcut with "/" between them, and the keys of each chord with
// "+" between them.
void key_caps(Ui& ui, const Theme& th, std::string_view keys, float hover) {
  // Limits the strength to 0..1, the range the colour mixes in key_cap are built for.
  const float h = std::min(1.0f, std::max(0.0f, hover));
  ui.horizontal([&](Ui& row) {
    row.style_mut().spacing.item_spacing.x = 4.0f;
    bool first_alt = true;
    for (std::string_view alt : alternatives(keys)) {
      if (!first_alt) dialogs::line_text(row, "/", regular(11.0f), th.text_muted.gamma_multiply(0.6f));
      first_alt = false;
      bool first_key = true;
      for (std::string_view key : parse_chord(alt)) {
        if (!first_key) dialogs::line_text(row, "+", regular(10.5f), th.text_muted.gamma_multiply(0.75f));
        first_key = false;
        key_cap(row, th, key, h);
      }
    }
  });
}

// Runs one pass of the list: load, filter, draw the controls, draw the result, store.
void list(Ui& ui, const ShortcutsDialog& d, const DialogTexts& texts) {
  const Theme th = theme::of_ui(ui);
  ui.set_width(ui.available_width());
  Search s = load_search(ui.ctx(), d.id, d.sections.size());
  FilteredShortcuts filtered = filter(d.sections, s.query, s.category);
  if (dialogs::shortcuts_search_box(ui, d.id, texts, s.query)) filtered = filter(d.sections, s.query, s.category);
  // With a single section the chips would offer nothing to narrow, so they are left out.
  if (d.sections.size() > 1) {
    ui.add_space(7.0f);
    if (category_chips(ui, d.sections, s.category)) {
      filtered = filter(d.sections, s.query, s.category);
      // The clicked chip was already drawn in its old state, so another frame is requested to show
      // the new one.
      ui.ctx().request_repaint();
    }
  }
  ui.add_space(10.0f);
  separator_line(ui, th);
  ui.add_space(8.0f);
  if (!filtered.empty()) {
    // The key column may take 46 percent of the width within 156..276: a width of 400 allows 184.
    // The lower bound also keeps the clamp below valid, since its minimum is 80.
    const float cap = std::clamp(std::max(ui.available_width(), 240.0f) * 0.46f, 156.0f, 276.0f);
    float widest = 0.0f;
    const Painter p = ui.painter();
    for (const FilteredGroup& g : filtered) {
      // Measured over all remaining rows before any is drawn, because every group shares the
      // column.
      for (const auto& row : g.rows) widest = std::max(widest, shortcut_keys_width(p, row.first));
    }
    const float key_width = std::clamp(widest, 80.0f, cap);
    ScrollArea::vertical().id_salt("dk-sc-list").max_height(350.0f).show(ui, [&](Ui& content) {
      rows(content, d, th, filtered, key_width);
    });
  } else if (empty_state(ui, th, texts, s)) {
    // The empty message is already on screen in this pass, so the full list appears with the
    // requested repaint.
    s.query.clear();
    s.category.reset();
    ui.ctx().request_repaint();
  }
  // Stored last, so that edits from the search box, the chips and the clear button all reach the
  // next pass.
  search_set(ui.ctx(), d.id, s.query, s.category);
}

}  // namespace shortcuts

bool ShortcutsDialog::show_sheet(Context& ctx) const {
  const DialogTexts& texts = dialog_texts(ctx);
  dialogs::SheetSpec spec;
  spec.show_header = true;
  spec.header_icon = kKeyboardIcon;
  spec.tone = 1;
  spec.header_close = true;
  spec.subtitle = subtitle ? *subtitle : texts.shortcuts_subtitle;
  spec.title = title ? *title : texts.shortcuts_title;
  spec.id = id;
  spec.close_label = texts.close;
  spec = spec.with_width(width);
  const auto sheet = dialogs::sheet::present(spec, ctx, [&](Ui& ui) { shortcuts::list(ui, *this, texts); });
  const bool closed = remembered_flag(ctx, id.child("dk-sc-close"), sheet.closed);
  // Must come after present, because list stores the search at the end of its pass. Without this
  // the next opening would start with the old filter.
  if (closed) shortcuts::clear_search(ctx, id);
  return closed;
}

}  // namespace wenlo_kit
