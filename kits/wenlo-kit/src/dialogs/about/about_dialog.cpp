/*
 * Builds an about dialog on a sheet and reports what the user chose. An AboutDialog holds the
 * content; show puts the info block and the panel of facts into the sheet's body, or a body
 * supplied by the caller, with the footer below. Each part draws itself and reports its clicks in
 * the same call, and show reduces those reports to a single AboutChoice by a fixed precedence.
 * Hover and choice state is keyed by ids derived from the dialog's id.
 */
#include "wenlo_kit/dialogs/about/about_dialog.hpp"

#include <sys/utsname.h>

#include <algorithm>
#include <cmath>

#include "wenlo_kit/components/button.hpp"
#include "wenlo_kit/components/text_fit.hpp"
#include "wenlo_kit/components/tooltip.hpp"
#include "wenlo_kit/dialogs/motion/effects.hpp"
#include "wenlo_kit/dialogs/motion/marks.hpp"
#include "wenlo_kit/dialogs/parts/dialog_text.hpp"
#include "wenlo_kit/dialogs/parts/home_path.hpp"
#include "wenlo_kit/dialogs/parts/row_end.hpp"
#include "wenlo_kit/dialogs/surface/sheet.hpp"
#include "wenlo_kit/memory/motion.hpp"
#include "wenlo_kit/paint/color_ops.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"
#include "wenlo_kit/ui/frame.hpp"

namespace wenlo_kit {

namespace {

using dialogs::regular;
using dialogs::strong;

constexpr IconCode kNoticesIcon = 54;
constexpr IconCode kShortcutsIcon = 205;
constexpr IconCode kFolderIcon = 51;

std::string version_text(const AboutDialog& d) { return "v" + std::string(d.version); }

void divider(Ui& ui, const Theme& theme) {
  const auto [rect, response] = ui.allocate_exact_size({std::max(ui.available_width(), 1.0f), 1.0f}, Sense::hover());
  const float y = rect.center().y;
  const float x0 = rect.min.x + 12.0f;
  // The line is inset by 12 on both sides. The max keeps its end from falling left of its start
  // when the row is narrower than 24.
  ui.painter().line_segment({x0, y}, {std::max(x0, rect.max.x - 12.0f), y},
                            Stroke{1.0f, color::mix(theme.border, theme.bg_raised, theme.dark ? 0.42f : 0.35f)});
}

void fact_row(Ui& ui, const Theme& theme, WidgetId id, const AboutFact& fact) {
  const auto [rect, response] = ui.allocate_exact_size({std::max(ui.available_width(), 160.0f), 28.0f}, Sense::hover());
  const float hover = timeline::hover(ui.ctx(), id, response.hovered());
  // Eliding is worked out only while painting, so a row that is not visible leaves this false and
  // asks for no tooltip.
  bool elided = false;
  if (ui.is_rect_visible(rect)) {
    Painter p = ui.painter();
    if (hover > 0.005f) {
      // Turns the hover amount into a whole alpha step: 0.5 in the dark theme gives 75, and so a
      // factor of 75/255.
      const float a = std::round(hover * (theme.dark ? 150.0f : 130.0f));
      p.rect_filled(Rect{{rect.min.x + 4.0f, rect.min.y + 1.0f}, {rect.max.x - 4.0f, rect.max.y - 1.0f}},
                    CornerRadius::same(6), theme.surface_alt.gamma_multiply(a / 255.0f));
    }
    const float cy = rect.center().y;
    const auto label = layout_text_line(p, fact.label, regular(11.8f));
    const float x = rect.min.x + 12.0f;
    paint_text_layout_tinted(p, x, cy - label->height() / 2.0f, label, theme.text_muted);
    const float label_end = x + label->width();
    const FontId font = fact.monospace ? dialogs::mono(11.5f) : regular(11.8f);
    // The value gets what is left between the label and the right inset, but at least 60. In a row
    // from 0 to 300 with a label 80 wide, label_end is 92 and max_w is 288 - 106 = 182.
    const float max_w = std::max((rect.max.x - 12.0f) - (label_end + 14.0f), 60.0f);
    const ElidedText value = elide_text_to_width(p, fact.value, font, max_w);
    elided = value.elided;
    // Right-aligns the value, unless that would bring it closer than 10 pixels to the label; it
    // then starts there and grows to the right.
    const float vx = std::max(rect.max.x - 12.0f - value.layout->width(), label_end + 10.0f);
    paint_text_layout_tinted(p, vx, cy - value.layout->height() / 2.0f, value.layout, theme.text);
  }
  response.widget_info([&] {
    return WidgetInfo::labeled(WidgetRole::Label, ui.is_enabled(), std::string(fact.label) + ": " + std::string(fact.value));
  });
  if (elided) show_hover_tooltip(ui, response, fact.value);
}

// Shows a labelled path beside a button and returns true in the frame in which that button is
// clicked. The path is displayed with its home part shortened, while the tooltip gets it in full.
bool path_fact_row(Ui& ui, const Theme& theme, const DialogTexts& texts, std::string_view label, std::string_view path) {
  bool open = false;
  const std::string shown = dialogs::shorten_home(path, dialogs::current_home());
  Frame::none().with_inner_margin(Margin{12, 8, 6, 6}).show(ui, [&](Ui& inner) {
    inner.set_width(std::max(inner.available_width(), 160.0f));
    inner.horizontal([&](Ui& row) {
      Button b = Button::ghost(texts.open_folder);
      b.leading_icon = kFolderIcon;
      b.size = ControlSize::Small;
      // The button is drawn after the text column, so its width is measured first and kept free
      // when the column takes its own.
      const float button_w = button_width(row, b);
      row.with_layout(Layout::top_down(Align::Min), [&](Ui& col) {
        col.set_width(std::max(row.available_width() - button_w - row.item_spacing().x, 40.0f));
        col.style_mut().spacing.item_spacing.y = 2.0f;
        dialogs::line_text(col, label, regular(11.2f), theme.text_muted);
        Painter p = col.painter();
        const ElidedText value = elide_text_to_width(p, shown, regular(11.3f), col.available_width());
        const auto [r, resp] = col.allocate_exact_size(value.layout->size, Sense::hover());
        if (col.is_rect_visible(r)) paint_text_layout_tinted(p, r.min.x, r.min.y, value.layout, theme.text);
        resp.widget_info([&] { return WidgetInfo::labeled(WidgetRole::Label, col.is_enabled(), shown); });
        // Offered whether or not the value was elided, because the shown text can already differ
        // from the full path.
        show_hover_tooltip(col, resp, path);
      });
      dialogs::row_end(row, [&](Ui& end) { open = dialog_button(end, b).clicked(); });
    });
  });
  return open;
}

}  // namespace

AboutDialog AboutDialog::make(std::string_view id_text, std::string_view name, std::string_view version,
                              std::string_view subtitle) {
  AboutDialog d;
  // The same id_text gives the same id every time, which lets hover state and the remembered
  // choice be found again in later frames. Two dialogs need different texts to keep their state
  // apart.
  d.id = WidgetId::from_string("wenlo-kit-dialogs-about").child(id_text);
  d.id_text = id_text;
  d.name = name;
  d.version = version;
  d.subtitle = subtitle;
  return d;
}

// Returns a changed copy and leaves this object alone. Empty text keeps the present tagline, so it
// cannot be used to clear one.
AboutDialog AboutDialog::with_tagline(std::string_view text) const {
  AboutDialog d = *this;
  if (!text.empty()) d.tagline = text;
  return d;
}

AboutDialog AboutDialog::with_width(float w) const {
  AboutDialog d = *this;
  // NaN and infinity leave the width as it was. A finite width is raised to at least 320, so 200
  // becomes 320.
  if (std::isfinite(w)) d.width = std::max(w, 320.0f);
  return d;
}

std::string platform_text() {
  utsname u{};
  // If uname fails the struct is not read, and the text ends in "unknown" instead of a machine
  // name such as x86_64.
  const std::string machine = uname(&u) == 0 ? std::string(u.machine) : std::string("unknown");
  return "Linux · " + machine;
}

// Builds the clipboard text, one entry to a line: name and version, tagline if set, build,
// platform, the facts in their order, then the path. The path is written as given, without the
// shortening used on screen.
std::string about_copy_text(const AboutDialog& d, const DialogTexts& t) {
  std::string out = std::string(d.name) + " v" + std::string(d.version) + "\n";
  if (d.tagline) out += "Edition: " + std::string(*d.tagline) + "\n";
  out += std::string(t.build) + ": " + std::string(t.official_release) + "\n";
  out += std::string(t.platform) + ": " + platform_text() + "\n";
  for (const AboutFact& f : d.facts) out += std::string(f.label) + ": " + std::string(f.value) + "\n";
  if (d.path_fact) out += std::string(d.path_fact->first) + ": " + std::string(d.path_fact->second) + "\n";
  // Drops the final line break along with any blanks that the last value ended in.
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ' || out.back() == '\t' || out.back() == '\r')) {
    out.pop_back();
  }
  return out;
}

namespace about {

// Draws the centred top part: badge, name, version line, optional subtitle and note, and the copy
// button. The result is what copy_feedback reports for this frame.
bool info_block(Ui& ui, const Theme& theme, const AboutDialog& d, const DialogTexts& t) {
  bool copied = false;
  ui.with_layout(Layout::top_down(Align::Center), [&](Ui& col) {
    col.style_mut().spacing.item_spacing.y = 0.0f;
    col.add_space(6.0f);
    icon_tile(col, theme, d.badge, 66.0f, 1, false, 0.0f);
    col.add_space(14.0f);
    dialogs::line_text(col, d.name, strong(22.0f), theme.text);
    col.add_space(8.0f);

    Painter p = col.painter();
    const std::string version = version_text(d);
    const std::string second = std::string(d.tagline ? *d.tagline : t.official_release) + " · " + platform_text();
    const float w1 = text_width(p, version, regular(11.0f));
    const float w2 = text_width(p, second, regular(11.5f));
    // A horizontal row starts at the left, so the pill and text are centred by putting half the
    // spare width in front. With 400 available, w1 at 40 and w2 at 156, the content takes 56 + 8 +
    // 156 = 220 and the offset is 90. The font sizes and the gap of 8 must match what the row
    // below draws.
    const float offset = std::max((col.available_width() - (std::max(w1 + 16.0f, 28.0f) + 8.0f + w2)) * 0.5f, 0.0f);
    col.horizontal([&](Ui& row) {
      row.style_mut().spacing.item_spacing.x = 0.0f;
      row.add_space(std::round(offset * 32.0f) / 32.0f);
      pill(row, theme, kNoIcon, version, 1, false, 0.0f);
      row.add_space(8.0f);
      dialogs::line_text(row, second, regular(11.5f), theme.text_muted);
    });
    const float wrap = std::max(col.available_width() - 24.0f, 180.0f);
    auto centred = [&](std::string_view text, float size, Color32 color) {
      // The scope confines the maximum width to this one text, so the copy button further down
      // still has the whole column.
      col.scope([&](Ui& s) {
        s.set_max_width(wrap);
        dialogs::wrapped_text(s, text, regular(size), color);
      });
    };
    if (!d.subtitle.empty()) {
      col.add_space(10.0f);
      centred(d.subtitle, 12.5f, theme.text_muted);
    }
    if (d.note) {
      col.add_space(8.0f);
      centred(*d.note, 12.0f, color::mix(theme.text, theme.text_muted, 0.22f));
    }
    col.add_space(12.0f);
    copied = effects::copy_feedback(col, d.id.child("copy-info"), t, t.copy_info, about_copy_text(d, t));
  });
  return copied;
}

bool spec_facts(Ui& ui, const Theme& theme, const AboutDialog& d, const DialogTexts& t) {
  // With no facts and no path there is nothing to put in the panel, so not even its border is
  // drawn.
  if (d.facts.empty() && !d.path_fact) return false;
  bool open = false;
  const Frame panel = Frame::none()
                          .with_inner_margin(Margin{0, 0, 4, 4})
                          .with_fill(theme.dark ? theme.bg_raised : theme.bg)
                          .with_corner_radius(CornerRadius::same(10));
  const Rect rect = panel.show(ui, [&](Ui& inner) {
    inner.set_width(std::max(inner.available_width(), 180.0f));
    inner.style_mut().spacing.item_spacing.y = 0.0f;
    for (std::size_t i = 0; i < d.facts.size(); ++i) {
      if (i > 0) divider(inner, theme);
      // The index is part of the id, so two facts with the same label keep separate hover
      // animations.
      fact_row(inner, theme, d.id.child("spec-fact", i), d.facts[i]);
    }
    if (d.path_fact) {
      divider(inner, theme);
      open = path_fact_row(inner, theme, t, d.path_fact->first, d.path_fact->second);
    }
  }).response.rect;
  // The panel's rectangle is known only after its rows are laid out, so the border is stroked last
  // and lies over the fill and the row highlights.
  ui.painter().rect_stroke(rect, CornerRadius::same(10), Stroke{1.0f, theme.border}, StrokeKind::Inside);
  return open;
}

// A text link that opens its address itself and returns true in the frame of the click.
bool link_button(Ui& ui, const Theme& theme, WidgetId id, std::string_view label, std::string_view address) {
  Painter p = ui.painter();
  const auto layout = layout_text_line(p, label, regular(11.0f));
  const Rect rect = ui.allocate_space({layout->width(), std::max(layout->height(), 18.0f)});
  // The space is reserved first and then made clickable under the caller's id. That same id keys
  // the hover animation, so links shown together need distinct ids.
  const Response response = ui.interact(rect, id, Sense::click());
  response.widget_info([&] { return WidgetInfo::labeled(WidgetRole::Link, ui.is_enabled(), label); });
  if (response.hovered()) ui.ctx().set_cursor(CursorIcon::PointingHand);
  // Keyboard focus counts as hover here, so a focused link gets the same colour and underline as
  // one under the pointer.
  const float hover = timeline::hover(ui.ctx(), id, response.hovered() || response.has_focus());
  if (ui.is_rect_visible(rect)) {
    const Color32 color = color::mix(theme.text_muted, theme.accent_strong, hover);
    const float top = rect.center().y - layout->height() / 2.0f;
    paint_text_layout_tinted(p, rect.min.x, top, layout, color);
    if (hover > 0.05f) {
      const float y = top + layout->height();
      // The underline fades in with hover up to an alpha of 175; at 0.5 the product is 87.5, which
      // rounds to 88.
      p.line_segment({rect.min.x, y}, {rect.max.x, y},
                     Stroke{1.0f, color::with_alpha(color, static_cast<std::uint8_t>(std::round(hover * 175.0f)))});
    }
  }
  consume_activation_keys(ui, response);
  if (!response.clicked()) return false;
  ui.ctx().open_url(std::string(address));
  return true;
}

void links_row(Ui& ui, const Theme& theme, const DialogTexts& t, std::string_view website, std::string_view privacy,
               WidgetId dialog_id) {
  ui.horizontal([&](Ui& row) {
    row.style_mut().spacing.item_spacing.x = 6.0f;
    dialogs::line_text(row, t.copyright, regular(11.0f), theme.text_muted);
    // An empty website label removes both the link and its separator, whatever address was passed.
    if (!t.website.empty()) {
      dialogs::line_text(row, "·", regular(11.0f), theme.text_muted);
      // The result is dropped: link_button has already opened the address, and following a link is
      // not an AboutChoice.
      link_button(row, theme, dialog_id.child("link-web"), t.website, website);
    }
    dialogs::line_text(row, "·", regular(11.0f), theme.text_muted);
    link_button(row, theme, dialog_id.child("link-priv"), t.privacy_policy, privacy);
  });
}

// Puts links and buttons on one row if they fit, otherwise the buttons on a row above the links.
// The choice is written only on a click, so the caller has to set its starting value.
void footer(Ui& ui, const Theme& theme, const AboutDialog& d, const DialogTexts& t, AboutChoice& choice) {
  const bool has_buttons = d.show_shortcuts || d.show_notices;
  Painter p = ui.painter();
  // These widths are estimates made from text widths and fixed allowances, because the layout must
  // be picked before anything is drawn. Changing the font sizes or gaps below means changing them
  // here as well.
  float links = text_width(p, t.copyright, regular(11.0f)) + 18.0f + text_width(p, t.privacy_policy, regular(11.0f));
  if (!t.website.empty()) links += text_width(p, t.website, regular(11.0f)) + 18.0f;
  float buttons = 0.0f;
  if (d.show_shortcuts) buttons += text_width(p, t.shortcuts, regular(12.0f)) + 40.0f;
  // The extra 6 is the gap between the two buttons, so it counts only when both are shown.
  if (d.show_notices) buttons += text_width(p, t.notices, regular(12.0f)) + 40.0f + (d.show_shortcuts ? 6.0f : 0.0f);

  auto button = [&](Ui& row, std::string_view label, IconCode icon, AboutChoice value) {
    Button b = Button::ghost(label);
    b.leading_icon = icon;
    b.size = ControlSize::Small;
    if (dialog_button(row, b).clicked()) choice = value;
  };
  // Links of 250 and buttons of 150 need 416 with the gap of 16, so a width of 400 takes the
  // two-row form.
  if (has_buttons && links + buttons + 16.0f > ui.available_width()) {
    ui.with_layout(Layout::top_down(Align::Min), [&](Ui& col) {
      col.style_mut().spacing.item_spacing.y = 6.0f;
      col.horizontal([&](Ui& row) {
        row.style_mut().spacing.item_spacing.x = 6.0f;
        if (d.show_shortcuts) button(row, t.shortcuts, kShortcutsIcon, AboutChoice::Shortcuts);
        if (d.show_notices) button(row, t.notices, kNoticesIcon, AboutChoice::Notices);
      });
      links_row(col, theme, t, d.website, d.privacy, d.id);
    });
    return;
  }
  ui.horizontal([&](Ui& row) {
    links_row(row, theme, t, d.website, d.privacy, d.id);
    if (!has_buttons) return;
    dialogs::row_end(row, [&](Ui& end) {
      end.style_mut().spacing.item_spacing.x = 6.0f;
      if (d.show_notices) button(end, t.notices, kNoticesIcon, AboutChoice::Notices);
      if (d.show_shortcuts) button(end, t.shortcuts, kShortcutsIcon, AboutChoice::Shortcuts);
    });
  });
}

}  // namespace about

AboutChoice AboutDialog::show(Context& ctx, const Body& body) const {
  const DialogTexts& t = dialog_texts(ctx);
  const Theme theme = theme::of_ctx(ctx);
  dialogs::SheetSpec spec;
  spec.id = id;
  spec.tone = 1;
  spec.close_label = t.close;
  spec = spec.with_width(width);

  // The footer callback writes to this through a reference while the sheet is being presented, so
  // it must outlive that call and be read only afterwards.
  AboutChoice footer_choice = AboutChoice::None;
  const auto sheet = dialogs::sheet::present(
      spec, ctx,
      [&](Ui& ui) {
        // A custom body replaces both standard blocks and supplies its own flags; the footer is
        // still drawn.
        if (body) return body(ui, theme, *this, t);
        BodyFlags flags;
        flags.copied = about::info_block(ui, theme, *this, t);
        ui.add_space(16.0f);
        flags.open_folder = about::spec_facts(ui, theme, *this, t);
        return flags;
      },
      [&](Ui& ui) { about::footer(ui, theme, *this, t, footer_choice); });

  // One frame can bring several signals, and the first match wins: copy, open folder, footer
  // button, then close. A footer click in the frame in which the sheet closes is therefore
  // reported as that button.
  AboutChoice choice = AboutChoice::None;
  if (sheet.value.copied) {
    choice = AboutChoice::Copied;
  } else if (sheet.value.open_folder) {
    choice = AboutChoice::OpenFolder;
  } else if (footer_choice != AboutChoice::None) {
    choice = footer_choice;
  } else if (sheet.closed) {
    choice = AboutChoice::Closed;
  }
  // The choice passes through remembered_choice as a single byte, so the values of AboutChoice
  // have to stay within 0 to 255.
  return static_cast<AboutChoice>(
      remembered_choice(ctx, id.child("decision"), 0, static_cast<std::uint8_t>(choice)));
}

}  // namespace wenlo_kit
