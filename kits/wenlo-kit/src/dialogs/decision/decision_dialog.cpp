/*
 * Shows a sheet that asks the user to decide, typically about unsaved changes, and turns the
 * answer into a DecisionOutcome. show resolves all wording through texts, has the sheet draw the
 * body and the footer buttons, and then, only if no button answered, looks at the keyboard and at
 * the sheet being closed. Outcome 0 means no answer yet, 1 is the primary choice and 3 is cancel.
 * While busy is set, a spinner row appears and neither keys nor closing produce an answer. The
 * with_ methods return changed copies and leave the original as it was.
 */
#include "wenlo_kit/dialogs/decision/decision_dialog.hpp"

#include <algorithm>

#include "wenlo_kit/components/display_text.hpp"
#include "wenlo_kit/components/icon_button.hpp"
#include "wenlo_kit/components/text_fit.hpp"
#include "wenlo_kit/components/tooltip.hpp"
#include "wenlo_kit/dialogs/motion/marks.hpp"
#include "wenlo_kit/dialogs/parts/dialog_text.hpp"
#include "wenlo_kit/dialogs/surface/footer_rows.hpp"
#include "wenlo_kit/dialogs/surface/sheet.hpp"
#include "wenlo_kit/icons/icon_painter.hpp"
#include "wenlo_kit/input/ui_input.hpp"
#include "wenlo_kit/memory/motion.hpp"
#include "wenlo_kit/menu/popup.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"
#include "wenlo_kit/ui/frame.hpp"

namespace wenlo_kit {

namespace {

constexpr IconCode kWarningIcon = 133;

// Tests only presence: a given but empty label is used as it is. The with_ methods drop empty text
// before it can get here.
std::string_view or_default(std::optional<std::string_view> given, std::string_view fallback) {
  return given ? *given : fallback;
}

// Expects a detail, a note or both. With a note alone the first row holds just the badge.
void detail_box(Ui& ui, const DecisionDialog& d, const Theme& theme, const DialogTexts& t) {
  const Frame box = Frame::none()
                        .with_inner_margin(Margin{14, 14, 11, 11})
                        .with_fill(theme.dark ? theme.bg_raised : theme.bg)
                        .with_corner_radius(CornerRadius::same(9));
  const Rect rect = box.show(ui, [&](Ui& inner) {
    inner.set_min_width(std::max(inner.available_width(), 180.0f));
    inner.style_mut().spacing.item_spacing.y = 6.0f;
    inner.horizontal([&](Ui& row) {
      row.style_mut().spacing.item_spacing.x = 7.0f;
      if (d.detail) {
        const auto [icon_rect, icon_response] = row.allocate_exact_size({14, 14}, Sense::hover());
        Painter painter = row.painter();
        paint_icon(supported_extension_badge(*d.detail), painter, icon_rect, theme.text_muted);
        const float badge_w = text_width(painter, t.unsaved, FontId::proportional(11.0f)) + 32.0f;
        // The badge has to stay on the line, so the detail gets the rest of the row after the
        // icon: with 400 available and a badge_w of 90 that is 400 - 90 - 26 = 284. On narrow rows
        // the floor of 80 takes over.
        const float max_w = std::max(row.available_width() - badge_w - 26.0f, 80.0f);
        const ElidedText fit = elide_text_to_width(painter, *d.detail, FontId::proportional(12.2f), max_w);
        const auto [text_rect, text_response] = row.allocate_exact_size(fit.layout->size, Sense::hover());
        if (row.is_rect_visible(text_rect)) {
          paint_text_layout_tinted(painter, text_rect.min.x, text_rect.min.y, fit.layout, theme.text);
        }
        // Reports the full detail, also when the painted text is cut.
        text_response.widget_info([&] { return WidgetInfo::labeled(WidgetRole::Label, row.is_enabled(), *d.detail); });
        if (fit.elided) show_hover_tooltip(row, text_response, *d.detail);
      }
      badge::show(row, Badge{t.unsaved, Intent::Neutral});
    });
    if (d.note) dialogs::wrapped_text(inner, *d.note, dialogs::regular(11.5f), theme.text_muted);
  }).response.rect;
  // Painted after the content because the height of the box depends on it.
  ui.painter().rect_stroke(rect, CornerRadius::same(9), Stroke{1.0f, theme.border}, StrokeKind::Inside);
}

void decision_body(Ui& ui, const DecisionDialog& d, const DecisionTexts& dt, const Theme& theme,
                   const DialogTexts& t) {
  // 88 covers the 42 tile and the 14 spacing and leaves 32 spare: 440 available gives the text
  // column 352.
  const float w = std::max(ui.available_width() - 88.0f, 160.0f);
  ui.horizontal([&](Ui& row) {
    row.style_mut().spacing.item_spacing.x = 14.0f;
    icon_tile(row, theme, kWarningIcon, 42.0f, 3, false, 0.0f);
    row.with_layout(Layout::top_down(Align::Min), [&](Ui& col) {
      col.set_width(w);
      col.style_mut().spacing.item_spacing.y = 5.0f;
      dialogs::wrapped_text(col, dt.title, dialogs::strong(16.5f), theme.text);
      if (!dt.body.empty()) dialogs::wrapped_text(col, dt.body, dialogs::regular(12.5f), theme.text_muted);
    });
  });
  if (d.detail || d.note) {
    ui.add_space(14.0f);
    detail_box(ui, d, theme, t);
  }
  if (d.busy) {
    ui.add_space(12.0f);
    ui.horizontal([&](Ui& row) {
      row.style_mut().spacing.item_spacing.x = 8.0f;
      dialogs::spinner(row, 14.0f, theme.accent_strong);
      dialogs::line_text(row, t.saving_changes, dialogs::regular(12.0f), theme.text_muted);
    });
  }
}

}  // namespace

// Empty text leaves the label as it was, so texts still falls back to the default for an unset
// one.
DecisionDialog DecisionDialog::with_destructive_label(std::string_view text) const {
  DecisionDialog d = *this;
  if (!text.empty()) d.destructive_label = text;
  return d;
}

DecisionDialog DecisionDialog::with_cancel_label(std::string_view text) const {
  DecisionDialog d = *this;
  if (!text.empty()) d.cancel_label = text;
  return d;
}

DecisionDialog DecisionDialog::with_detail(std::string_view text) const {
  DecisionDialog d = *this;
  if (!text.empty()) d.detail = text;
  return d;
}

DecisionTexts DecisionDialog::texts(const DialogTexts& t, const DecisionKind& kind, bool can_save, bool save_as,
                                    std::optional<std::string_view> primary,
                                    std::optional<std::string_view> destructive,
                                    std::optional<std::string_view> cancel) {
  using Tag = DecisionKind::Tag;
  DecisionTexts out;
  switch (kind.tag) {
    case Tag::Closing: out.title = fill_placeholder(t.save_before_closing, "product", kind.name); break;
    case Tag::Opening: out.title = std::string(t.save_before_opening); break;
    case Tag::NewDocument: out.title = std::string(t.save_before_new); break;
    case Tag::Switching: out.title = fill_placeholder(t.save_before_switching, "target", kind.name); break;
    case Tag::Custom: out.title = std::string(kind.title); break;
  }
  // can_save changes the explanation except for Custom, whose own body is taken even when empty;
  // decision_body then leaves that line out.
  out.body = kind.tag == Tag::Custom ? kind.body : (can_save ? t.edits_lost : t.workspace_unsaved);
  // An explicit label wins, then save_as, then the kind: closing with save_as set shows t.save_as,
  // not t.save_and_close.
  out.primary = primary ? *primary
                        : (save_as ? t.save_as : (kind.tag == Tag::Closing ? t.save_and_close : t.save_and_continue));
  out.destructive = or_default(destructive, t.discard_changes);
  out.cancel = or_default(cancel, t.keep_editing);
  return out;
}

DecisionOutcome DecisionDialog::show(Context& ctx) const {
  const DialogTexts& t = dialog_texts(ctx);
  const Theme theme = theme::of_ctx(ctx);
  const DecisionTexts dt = texts(t, kind, can_save, save_as, primary_label, destructive_label, cancel_label);
  // Read before the sheet is presented, so that a popup which closes during this frame still keeps
  // its key press from answering the dialog.
  const bool popup_open = popup::any_open(ctx);

  dialogs::SheetSpec spec;
  spec.tone = 1;
  spec.id = id;
  // Closing the sheet counts as cancelling, outcome 3 below, so it carries the same wording.
  spec.close_label = dt.cancel;
  spec.width = 496.0f;
  spec.dismiss_on_scrim = !busy;
  spec.close_on_escape = !busy;

  std::uint8_t outcome = 0;
  const dialogs::footer_rows::DecisionButtons buttons{dt.primary, dt.destructive, dt.cancel, can_save, busy};
  const auto sheet = dialogs::sheet::present(
      spec, ctx, [&](Ui& ui) { decision_body(ui, *this, dt, theme, t); },
      [&](Ui& ui) { outcome = dialogs::footer_rows::decision(ui, buttons); });

  // A button answer comes first and leaves the keys unconsumed. With an open popup, Enter and the
  // save shortcut are not touched either. Otherwise Enter means the primary choice when saving is
  // possible and cancel when it is not; a save shortcut consumed first leaves Enter unread in that
  // frame.
  if (outcome == 0 && !busy) {
    if (popup_open) {
      if (sheet.closed) outcome = 3;
    } else if (can_save) {
      if (ui_input::consume_command_s(ctx) || ui_input::consume_enter(ctx)) {
        outcome = 1;
      } else if (sheet.closed) {
        outcome = 3;
      }
    } else if (ui_input::consume_enter(ctx) || sheet.closed) {
      outcome = 3;
    }
  }
  return static_cast<DecisionOutcome>(remembered_outcome(ctx, id.child("decision"), 0, outcome));
}

}  // namespace wenlo_kit
