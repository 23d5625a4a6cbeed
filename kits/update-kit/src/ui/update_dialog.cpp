/*
 * Draws the update dialog from a read-only view of the update state and reports what the user
 * asked for. update_modal picks the header from the state and gives the modal two callbacks: one
 * draws the state's panel or callout and the automatic-check switch, the other the buttons. Clicks
 * do not start work here; they are collected as UpdateAction values and returned with a closed
 * flag. Several functions branch over the same state variant, so a new state has to be considered
 * in header_of, update_state_callouts, primary_of and record_primary.
 */
#include "update_kit/update_dialog.hpp"

#include <algorithm>
#include <optional>
#include <string>

#include "wenlo_kit/components/button.hpp"
#include "wenlo_kit/components/icon_button.hpp"
#include "wenlo_kit/components/modal.hpp"
#include "wenlo_kit/components/progress_bar.hpp"
#include "wenlo_kit/components/row_scope.hpp"
#include "wenlo_kit/components/separators.hpp"
#include "wenlo_kit/components/toggle.hpp"
#include "wenlo_kit/dialogs/callout/callout.hpp"
#include "wenlo_kit/dialogs/parts/dialog_text.hpp"
#include "wenlo_kit/dialogs/parts/row_end.hpp"
#include "wenlo_kit/i18n/kit_catalog.hpp"
#include "wenlo_kit/i18n/language.hpp"
#include "wenlo_kit/icons/icon_painter.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"
#include "wenlo_kit/ui/context.hpp"

namespace update_kit {
namespace {

using namespace wenlo_kit;

constexpr IconCode kDownloadIcon = 61;
constexpr IconCode kRefreshIcon = 93;
constexpr IconCode kWarningIcon = 134;
constexpr IconCode kCheckIcon = 139;
constexpr IconCode kCloudIcon = 209;

constexpr FontId kLargeFont = dialogs::strong(13.5f);
constexpr FontId kSmallFont = FontId::proportional(11.5f);

struct Header {
  IconCode icon;
  Intent tone;
};

// States not named here fall through to the download icon, so a newly added state would get that
// icon without a compile error.
Header header_of(const UpdateState& s) {
  if (std::holds_alternative<state::UpToDate>(s) || std::holds_alternative<state::Ready>(s)) {
    return {kCheckIcon, Intent::Success};
  }
  if (std::holds_alternative<state::Failed>(s)) return {kWarningIcon, Intent::Danger};
  if (std::holds_alternative<state::Incomplete>(s)) return {kWarningIcon, Intent::Warning};
  if (std::holds_alternative<state::Idle>(s) || std::holds_alternative<state::Checking>(s)) {
    return {kCloudIcon, Intent::Accent};
  }
  return {kDownloadIcon, Intent::Accent};  // a release offered, on its way or being handed off
}

std::string version_text(std::string_view version) { return "v" + std::string(version); }

// Tenths of a megabyte, rounded half up, without overflow near the top of the range.
std::string megabytes(std::uint64_t bytes) {
  // The remainder decides the rounding, because adding 50'000 to bytes first could wrap. 1'250'000
  // bytes gives 12 whole tenths and a remainder of exactly 50'000, so 13 tenths, shown as "1.3".
  const std::uint64_t tenths = bytes / 100'000 + (bytes % 100'000 >= 50'000 ? 1 : 0);
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

void update_icon(Ui& ui, IconCode code, float size, Color32 color) {
  auto [slot, response] = ui.allocate_exact_size({size, size}, Sense::hover());
  (void)response;
  // The space is claimed before this test, so an icon outside the visible area still takes its
  // place and its neighbours do not shift.
  if (!ui.is_rect_visible(slot)) return;
  Painter painter = ui.painter();
  paint_icon(code, painter, slot, color);
}

template <class F>
void panel(Ui& ui, F&& content) {
  const Theme t = theme::of_ui(ui);
  Frame frame;
  frame.inner_margin = Margin{14.0f, 14.0f, 13.0f, 13.0f};
  frame.fill = t.dark ? t.bg_raised : t.bg;
  frame.corner_radius = CornerRadius::same(10);
  frame.stroke = Stroke{1.0f, t.border};
  frame.show(ui, [&](Ui& inner) {
    // Stretches the frame to the full width, so that panels with short content are as wide as the
    // others.
    inner.set_min_width(inner.available_width());
    content(inner);
  });
}

template <class F>
void row(Ui& ui, float spacing_x, F&& content) {
  ui.horizontal([&](Ui& r) {
    // The spacing is set on the row's own Ui and not on the caller's, so each row can choose its
    // own gap.
    r.style_mut().spacing.item_spacing.x = spacing_x;
    content(r);
  });
}

void large_label(Ui& ui, std::string_view text) { dialogs::line_text(ui, text, kLargeFont, theme::of_ui(ui).text); }
void small_label(Ui& ui, std::string_view text) {
  dialogs::line_text(ui, text, kSmallFont, theme::of_ui(ui).text_muted);
}

void indeterminate_bar(Ui& ui, std::string_view id, std::string_view label) {
  ProgressBar bar{.label = label, .id_source = id, .intent = Intent::Accent, .indeterminate = true};
  progress_bar::show(bar.height(6.0f), ui);
}

// The number in kind becomes the callout's tone. The calls below pass 2 for Ready, 3 for
// Incomplete and 4 for failures, so the values must stay in step with what Callout expects.
void callout(Ui& ui, std::string_view id, std::uint8_t kind, std::string_view message, std::string_view detail = {}) {
  Callout c = Callout::make(id, message);
  c.detail = detail;
  c.tone = kind;
  callout_ui(c, ui);
}

// Draws one block for the current state; Idle has no branch and draws nothing. Only Downloaded can
// produce two blocks, an error callout and its panel.
void update_state_callouts(Ui& ui, std::string_view current_version, const UpdateState& state,
                           const UpdateTexts& texts) {
  const Theme t = theme::of_ui(ui);
  if (std::holds_alternative<state::Checking>(state)) {
    panel(ui, [&](Ui& p) { indeterminate_bar(p, "uk-checking-bar", texts.checking_label); });
  } else if (std::holds_alternative<state::UpToDate>(state)) {
    panel(ui, [&](Ui& p) {
      row(p, 10.0f, [&](Ui& r) {
        update_icon(r, kCheckIcon, 17.0f, t.success);
        large_label(r, texts.up_to_date);
        dialogs::row_end(r, [&](Ui& end) { badge::show(end, Badge{version_text(current_version), Intent::Success}); });
      });
    });
  } else if (auto* available = std::get_if<state::Available>(&state)) {
    panel(ui, [&](Ui& p) {
      p.style_mut().spacing.item_spacing.y = 10.0f;
      row(p, 8.0f, [&](Ui& r) {
        large_label(r, texts.new_version);
        // The size shown is the one stated by the release, known before the download begins.
        dialogs::row_end(r, [&](Ui& end) { small_label(end, update_size_text(available->download.size)); });
      });
      row(p, 8.0f, [&](Ui& r) {
        badge::show(r, Badge{version_text(current_version), Intent::Neutral});
        update_icon(r, icon::kArrowRight, 13.0f, t.text_muted);
        badge::show(r, Badge{version_text(available->download.version), Intent::Accent});
      });
    });
  } else if (auto* downloading = std::get_if<state::Downloading>(&state)) {
    panel(ui, [&](Ui& p) {
      // Text and bar are worked out from the same two counters, so they agree within a frame.
      const std::string value = update_progress_text(downloading->downloaded, downloading->total);
      ProgressBar bar{.label = texts.downloading_label,
                      .value_text = value,
                      .id_source = "uk-download-bar",
                      .progress = update_download_fraction(downloading->downloaded, downloading->total),
                      .intent = Intent::Accent};
      progress_bar::show(bar.height(7.0f), p);
    });
  } else if (auto* downloaded = std::get_if<state::Downloaded>(&state)) {
    // A failed install leaves the state at Downloaded with the error attached. The error appears
    // above the panel while the footer still offers Install, so the user can try again without
    // another download.
    if (downloaded->install_error) callout(ui, "uk-ready-err", 4, texts.failed_message, *downloaded->install_error);
    panel(ui, [&](Ui& p) {
      row(p, 10.0f, [&](Ui& r) {
        update_icon(r, kCheckIcon, 17.0f, t.success);
        large_label(r, texts.new_version);
        badge::show(r, Badge{version_text(downloaded->download.version), Intent::Success});
        dialogs::row_end(r, [&](Ui& end) { small_label(end, update_size_text(downloaded->download.size)); });
      });
    });
  } else if (std::holds_alternative<state::Installing>(state)) {
    panel(ui, [&](Ui& p) { indeterminate_bar(p, "uk-installing-bar", texts.installing_label); });
  } else if (std::holds_alternative<state::Ready>(state)) {
    callout(ui, "uk-done-callout", 2, texts.ready_message);
  } else if (auto* failed = std::get_if<state::Failed>(&state)) {
    callout(ui, "uk-error-callout", 4, texts.failed_message, failed->message);
  } else if (std::holds_alternative<state::Incomplete>(state)) {
    // Shares its message with Failed but has no detail text; the tone and the header's Warning
    // colour set it apart.
    callout(ui, "uk-incomplete-callout", 3, texts.failed_message);
  }
}

// Claims a strip 28 high across the full width and lays out a child Ui inside it, so that icon,
// label and switch are centred on one line whatever their own heights.
void update_automatic_row(Ui& ui, bool automatic, std::string_view label, std::vector<UpdateAction>& actions) {
  const Theme t = theme::of_ui(ui);
  auto [rect, response] = ui.allocate_exact_size({ui.available_width(), 28.0f}, Sense::hover());
  (void)response;
  UiBuilder b;
  b.max_rect = rect;
  b.layout = Layout::left_to_right(Align::Center);
  Ui r(ui, b);
  r.style_mut().spacing.item_spacing.x = 10.0f;
  update_icon(r, icon::kClock, 15.0f, t.accent_strong);
  dialogs::line_text(r, label, FontId::proportional(13.0f), t.text);
  // The switch works on a local copy, because the view is read-only. A change is queued as
  // SetAutomatic, and the dialog shows the new setting once a later view carries it.
  bool value = automatic;
  dialogs::row_end(r, [&](Ui& end) {
    // The label names the switch for assistive tools; the row's text already shows it.
    if (toggle::show(Toggle{.label = label, .value = value, .show_label = false}, end).changed()) {
      actions.emplace_back(action::SetAutomatic{value});
    }
  });
}

void update_body(Ui& ui, const UpdateState& state, std::string_view current_version, const UpdateTexts& texts,
                 bool automatic, std::vector<UpdateAction>& actions) {
  ui.style_mut().spacing.item_spacing.y = 14.0f;
  // Idle has no block to show, so the separator is left out too and would otherwise stand alone at
  // the top.
  if (!std::holds_alternative<state::Idle>(state)) {
    update_state_callouts(ui, current_version, state, texts);
    separator_line(ui, theme::of_ui(ui));
  }
  update_automatic_row(ui, automatic, texts.automatic_label, actions);
}

// Takes the button by value and returns the changed copy, giving the footer's buttons one size
// whatever their style.
Button dialog_button_of(Button button, IconCode icon) {
  button.leading_icon = icon;
  button.size = ControlSize::Medium;
  return button;
}

// The state's primary button; none while a task runs or in Ready.
std::optional<Button> primary_of(const UpdateState& state, const UpdateTexts& texts) {
  // Idle, UpToDate, Failed and Incomplete all offer another check, so a failure can be left by
  // retrying.
  if (std::holds_alternative<state::Idle>(state) || std::holds_alternative<state::UpToDate>(state) ||
      std::holds_alternative<state::Failed>(state) || std::holds_alternative<state::Incomplete>(state)) {
    return dialog_button_of(Button::primary(texts.check_button), kRefreshIcon);
  }
  if (std::holds_alternative<state::Available>(state)) {
    return dialog_button_of(Button::primary(texts.download_button), kDownloadIcon);
  }
  if (std::holds_alternative<state::Downloaded>(state)) {
    return dialog_button_of(Button::primary(texts.install_button), kDownloadIcon);
  }
  return std::nullopt;
}

// What a click on the primary button asks for.
void record_primary(const UpdateState& state, std::vector<UpdateAction>& actions) {
  // Has to agree with primary_of. Every state other than Available and Downloaded ends in
  // CheckNow, which fits because the running states and Ready have no primary button to click.
  // Giving one of them a button needs a branch here as well.
  if (auto* available = std::get_if<state::Available>(&state)) {
    actions.emplace_back(action::Download{available->download});
  } else if (auto* downloaded = std::get_if<state::Downloaded>(&state)) {
    // The action carries its own download record and installer path, so it does not depend on the
    // state after this frame.
    actions.emplace_back(action::Install{downloaded->download, downloaded->installer_path});
  } else {
    actions.emplace_back(action::CheckNow{});
  }
}

// Footer rows all go through this helper, so one line or two, they share the same frame and height
// settings.
template <class F>
void footer_line(Ui& ui, F&& content) {
  kit_row_scope(Frame::none(), ui, [&](Ui& r, int) { content(r); }, 28.0f, 0);
}

void update_footer_row(Ui& ui, const UpdateState& state, const UpdateTexts& texts, std::string_view close_text,
                       std::vector<UpdateAction>& actions, bool& closed) {
  constexpr float kGap = 8.0f;
  // Null in every state but Downloaded. reveal_button dereferences it without a test, so that
  // lambda may run only after the null check further down.
  auto* downloaded = std::get_if<state::Downloaded>(&state);
  const Button reveal = dialog_button_of(Button::ghost(texts.show_installer_button), icon::kFolder);
  const Button close = dialog_button_of(Button::secondary(close_text), kNoIcon);
  // Built once per frame, then both measured and shown, so the width calculation refers to the
  // very button that is drawn.
  const auto primary = primary_of(state, texts);

  const auto reveal_button = [&](Ui& r) {
    if (reveal.show(r).clicked()) actions.emplace_back(action::RevealInstaller{downloaded->installer_path});
  };
  const auto end_buttons = [&](Ui& r) {
    dialogs::row_end(r, [&](Ui& end) {
      // The same gap is counted in the width sum below; a different value here would make the
      // one-line test wrong.
      end.style_mut().spacing.item_spacing.x = kGap;
      if (primary && primary->show(end).clicked()) record_primary(state, actions);
      // Sets a flag instead of queuing an action; closing is reported separately in the result.
      if (close.show(end).clicked()) closed = true;
    });
  };
  // Without the reveal button there is nothing at the left to collide with, so one line is enough
  // and no widths are measured.
  if (downloaded == nullptr) {
    footer_line(ui, end_buttons);
    return;
  }
  // A long label of the reveal button (German, French, Russian) takes a line of its own rather
  // than running under the buttons at the right.
  float wanted = button_width(ui, reveal) + kGap + button_width(ui, close);
  // With widths of 150, 80 and 100 the sum is 150 + 8 + 80 + 8 + 100 = 346, which fits on one line
  // when 380 is available. A reveal button 250 wide makes it 446 and leads to two lines.
  if (primary) wanted += kGap + button_width(ui, *primary);
  if (wanted <= ui.available_width()) {
    footer_line(ui, [&](Ui& r) {
      reveal_button(r);
      end_buttons(r);
    });
    return;
  }
  // The reveal button gets the upper line; Close and the primary button keep their usual place at
  // the end of the lower one.
  ui.vertical([&](Ui& column) {
    column.style_mut().spacing.item_spacing.y = kGap;
    footer_line(column, reveal_button);
    footer_line(column, end_buttons);
  });
}

}  // namespace

std::string update_size_text(std::uint64_t bytes) { return megabytes(bytes) + " MB"; }

std::string update_progress_text(std::uint64_t downloaded, std::uint64_t total) {
  return megabytes(downloaded) + " / " + megabytes(total) + " MB";
}

float update_download_fraction(std::uint64_t downloaded, std::uint64_t total) {
  // An unknown or empty total gives an empty bar; dividing by it would yield NaN or infinity.
  if (total == 0) return 0.0f;
  // Capped at a full bar in case more bytes arrive than the total stated; 30 of 120 gives 0.25.
  return std::min(static_cast<float>(downloaded) / static_cast<float>(total), 1.0f);
}

// Draws one frame of the dialog and returns what was clicked in it. Nothing is kept between calls,
// so the caller has to apply the actions and pass an updated view next time.
UpdateDialogResult update_modal(Ui& ui, const UpdateDialogView& view, const UpdateTexts& texts) {
  Context& ctx = ui.ctx();
  // One translated text serves as both the modal's own close label and the footer's Close button,
  // so the two cannot differ.
  const std::string_view close_text = i18n::kit_translate(i18n::window::current_language(ctx), "window.close");
  const std::string subtitle = version_text(view.current_version);
  const Header header = header_of(view.state);
  Modal modal;
  modal.id = WidgetId::from_string(kUpdateDialogId);
  modal.title = texts.title;
  modal.close_label = close_text;
  modal.subtitle = subtitle;
  modal.with_width(420.0f);
  modal.icon = header.icon;
  modal.icon_tone = header.tone;

  // Body and footer write to separate lists, so the result holds body actions before footer
  // actions whichever part the modal draws first.
  std::vector<UpdateAction> body_actions;
  std::vector<UpdateAction> footer_actions;
  bool closed = false;
  const ModalResponse response = modal::show(
      ctx, modal,
      [&](Ui& body) { update_body(body, view.state, view.current_version, texts, view.automatic, body_actions); },
      [&](Ui& footer) { update_footer_row(footer, view.state, texts, close_text, footer_actions, closed); });

  UpdateDialogResult result;
  result.actions = std::move(body_actions);
  result.actions.insert(result.actions.end(), footer_actions.begin(), footer_actions.end());
  // The Close button and the modal's own dismissal count alike, so the caller has one flag to
  // test.
  result.closed = closed || response.dismissed;
  return result;
}

// The product and version go to run_update_frame, which hands the lambda the view to draw. Texts
// are fetched inside the lambda from the context of the Ui being drawn, so they are looked up anew
// for each drawn frame.
void update_dialog_ui(Ui& ui, const ProductInfo& product, std::string_view current_version) {
  run_update_frame(ui, product, current_version, [](Ui& dialog_ui, const UpdateDialogView& view) {
    return update_modal(dialog_ui, view, update_texts(dialog_ui.ctx()));
  });
}

}  // namespace update_kit
