/*
 * Shows the startup sheet and reduces everything the user can do in it to one StartupChoice. The
 * body and footer callbacks write their results into locals of show_sheet, which are read once the
 * sheet has been presented. The with_ methods return a changed copy and leave the original dialog
 * untouched.
 */
#include "wenlo_kit/dialogs/startup/startup_dialog.hpp"

#include "wenlo_kit/dialogs/surface/footer_rows.hpp"
#include "wenlo_kit/dialogs/surface/sheet.hpp"
#include "wenlo_kit/memory/motion.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"

namespace wenlo_kit {

StartupDialog StartupDialog::with_version(std::string_view text) const {
  StartupDialog d = *this;
  // Empty text keeps the value already set instead of erasing it; the two methods below do the
  // same.
  if (!text.empty()) d.version = text;
  return d;
}

StartupDialog StartupDialog::with_hint(std::string_view text) const {
  StartupDialog d = *this;
  if (!text.empty()) d.hint = text;
  return d;
}

StartupDialog StartupDialog::with_close_label(std::string_view text) const {
  StartupDialog d = *this;
  if (!text.empty()) d.close_label = text;
  return d;
}

StartupChoice StartupDialog::show_sheet(Context& ctx) const {
  using Kind = StartupChoice::Kind;
  const DialogTexts& texts = dialog_texts(ctx);
  const Theme theme = theme::of_ctx(ctx);

  dialogs::SheetSpec spec;
  spec.id = id;
  spec.tone = 1;
  spec.close_label = texts.close;
  spec.instant = true;
  spec = spec.with_width(width);

  std::optional<std::string_view> action;
  recent::SectionResult from_recent;
  std::uint8_t footer_choice = 0;
  const auto sheet = dialogs::sheet::present(
      spec, ctx,
      [&](Ui& ui) {
        action = startup::stage_ui(ui, theme, *this);
        if (!recent.empty()) {
          ui.add_space(16.0f);
          from_recent = recent::section(ui, theme, *this, texts);
        }
      },
      [&](Ui& ui) { footer_choice = dialogs::footer_rows::startup(ui, texts, close_label, explore_label); });

  StartupChoice choice;
  // The order sets the priority: a choice made in the body or footer wins over the plain closing
  // of the sheet.
  if (action) {
    choice = {Kind::Action, std::string(*action)};
  } else if (from_recent.path) {
    choice = {Kind::Recent, *from_recent.path};
  } else if (from_recent.clear) {
    choice.kind = Kind::ClearRecent;
  } else if (footer_choice != 0) {
    // Zero means no footer button was chosen; other values are cast directly, so the footer's
    // numbers must match those of Kind.
    choice.kind = static_cast<Kind>(footer_choice);
  } else if (sheet.closed) {
    choice.kind = Kind::Close;
  }
  return remembered(ctx, id.child("decision"), StartupChoice{}, choice);
}

}  // namespace wenlo_kit
