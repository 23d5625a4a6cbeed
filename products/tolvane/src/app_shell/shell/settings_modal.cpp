/*
 * Builds the settings dialog, whose controls take their current value from the read-only model and
 * push an action as soon as the user picks another. No draft is kept: a control shows the new
 * choice once the model carries it, and UiState is touched only to close the dialog. Each
 * segmented row joins its labels to a choices array by position alone, so the two must keep the
 * same order and length.
 */
#include <algorithm>
#include <array>
#include <vector>

#include "tolvane_app_core/app_settings.hpp"
#include "tolvane_app_core/list_builders.hpp"
#include "tolvane_app_shell/modal_layer.hpp"
#include "tolvane_app_shell/shell_texts.hpp"
#include "wenlo_kit/components/button.hpp"
#include "wenlo_kit/components/modal.hpp"
#include "wenlo_kit/components/segmented_control.hpp"
#include "wenlo_kit/components/select.hpp"
#include "wenlo_kit/components/settings_row.hpp"
#include "wenlo_kit/components/titled_section.hpp"
#include "wenlo_kit/components/toggle.hpp"
#include "wenlo_kit/paint/color_ops.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"

namespace tolvane_app_shell {
namespace {

using namespace wenlo_kit;
using tolvane_app_core::ActionList;
using tolvane_app_core::push_ui_action;
using tolvane_app_core::UiState;
using tolvane_app_core::ViewModel;
namespace a = tolvane_app_core::ui_action;

using tolvane_app_core::PaperStyle;
using tolvane_app_core::SettingsAccent;
using tolvane_app_core::ThemePreference;

// The position of a value among the choices (a value not there shows `fallback`).
std::size_t position_of(std::uint8_t value, std::size_t count, std::size_t fallback) {
  // Here the value is itself the position: with 5 choices, 3 stays 3, while 9 gives the fallback.
  return value < count ? value : fallback;
}
// This overload searches by value, so the order on screen is free to differ from the numbers
// behind the enum.
template <class E, std::size_t N>
std::size_t position_of(E value, const std::array<E, N>& choices, std::size_t fallback) {
  const auto found = std::find(choices.begin(), choices.end(), value);
  return found == choices.end() ? fallback : static_cast<std::size_t>(found - choices.begin());
}

// The segments' values in their order on screen.
constexpr std::array kThemeChoices{ThemePreference::System, ThemePreference::Light, ThemePreference::Dark};
// Reordering or adding a choice here needs the same change in the accents labels of
// appearance_section; otherwise a segment would send a different accent from the one it names.
constexpr std::array kAccentChoices{SettingsAccent::Orange, SettingsAccent::Teal, SettingsAccent::Blue,
                                    SettingsAccent::Graphite};
// Paired by position with the papers labels in the same way.
constexpr std::array kPaperChoices{PaperStyle::MatchTheme, PaperStyle::StudioIvory};

// The row's space is taken even when the line is not visible, so the layout below does not shift
// with scrolling. The line runs through the middle of the row: for a row from y = 10 to 11 it sits
// at 10.5, and its stroke of width 1 fills the row.
void divider(Ui& ui) {
  const auto [rect, r] = ui.allocate_exact_size({ui.available_width(), 1.0f}, Sense::hover());
  if (ui.is_rect_visible(rect)) {
    ui.painter().line_segment({rect.min.x, rect.center().y}, {rect.max.x, rect.center().y},
                              Stroke{1.0f, theme::of_ui(ui).border.gamma_multiply(0.55f)});
  }
}

// The content callback runs inside the frame, on an inner Ui whose width and row spacing are
// already set, so rows can size themselves from available_width().
template <class F>
void section_card(Ui& ui, F&& content) {
  const Theme t = theme::of_ui(ui);
  Frame card;
  // Dark themes blend the raised and base backgrounds and use a fainter border; light themes take
  // the raised background unchanged.
  card.fill = t.dark ? color::mix(t.bg_raised, t.bg, 0.28f) : t.bg_raised;
  card.stroke = Stroke{1.0f, t.border.gamma_multiply(t.dark ? 0.80f : 0.92f)};
  card.inner_margin = Margin{14, 14, 11, 11};
  card.corner_radius = CornerRadius::same(10.0f);
  card.show(ui, [&](Ui& inner) {
    // Claims the full width first, so cards with short and long rows come out equally wide.
    inner.set_width(inner.available_width());
    inner.style_mut().spacing.item_spacing.y = 8.0f;
    content(inner);
  });
}

// A segmented control that records `make(value)` when another segment is picked.
template <class Make>
void segments(Ui& ui, std::string_view id, std::span<const SegmentOption> options, std::size_t selected, ActionList& actions,
              Make&& make) {
  // `selected` is a copy, so the control changes only this call's value. The next frame starts
  // from the model again, which means a pick lasts only if the pushed action reaches the model.
  SegmentedControl control;
  control.id_source = id;
  // The control shrinks with a narrow row and stops growing at 256: 200 available gives 200, 400
  // gives 256.
  control.width(std::min(ui.available_width(), 256.0f));
  // The range test comes before `make`, because the callbacks index their choices array with this
  // position unchecked.
  if (segmented_control::show(control, ui, selected, options).changed() && selected < options.size()) {
    push_ui_action(actions, make(selected));
  }
}

// The rows follow one pattern: find the model's value among the choices, draw the control, push a
// Set action on change. The ids must stay distinct, as they tell the controls apart.
void appearance_section(Ui& ui, const ViewModel& model, ActionList& actions, const Texts& tr) {
  const std::array<SegmentOption, 3> themes{
      {{tr("theme.system"), icon::kDesktop}, {tr("theme.light"), icon::kLight}, {tr("theme.dark"), icon::kDark}}};
  settings_row::show(ui, icon::kDesktop, tr("menu.theme_sub"), tr("settings.theme_desc"), [&](Ui& row) {
    // Fallback 2 highlights Dark for a theme not in the list, whereas accent and paper fall back
    // to their first segment.
    segments(row, "tv-set-theme", themes, position_of(model.theme, kThemeChoices, 2), actions,
             [](std::size_t i) { return a::SetThemePreference{kThemeChoices[i]}; });
  });
  divider(ui);
  const std::array<SegmentOption, 4> accents{
      {{tr("accent.orange")}, {tr("accent.teal")}, {tr("accent.blue")}, {tr("accent.graphite")}}};
  settings_row::show(ui, icon::kInkDrop, tr("menu.accent_sub"), tr("settings.accent_desc"), [&](Ui& row) {
    segments(row, "tv-set-accent", accents, position_of(model.accent, kAccentChoices, 0), actions,
             [](std::size_t i) { return a::SetAccent{kAccentChoices[i]}; });
  });
  divider(ui);
  const std::array<SegmentOption, 2> papers{{{tr("paper.theme")}, {tr("paper.ivory")}}};
  settings_row::show(ui, icon::kTextFile, tr("menu.paper_sub"), tr("settings.paper_desc"), [&](Ui& row) {
    segments(row, "tv-set-paper", papers, position_of(model.paper_style, kPaperChoices, 0), actions,
             [](std::size_t i) { return a::SetPaperStyle{kPaperChoices[i]}; });
  });
  divider(ui);
  // The position in this list is sent as the language number further down, so the options must
  // stay in the order of those numbers, without sorting or filtering.
  const auto names =
      tolvane_app_core::language_options(tolvane_app_core::numbers_below<tolvane_app_core::kLanguageCount>());
  // Each name is written in its own language, so it needs no code line under it.
  std::vector<SelectOption> languages;
  languages.reserve(names.size());
  for (const auto& o : names) languages.push_back(SelectOption{.label = o.label});
  settings_row::show(ui, icon::kGlobe, tr("settings.lang_label"), tr("settings.lang_desc"), [&](Ui& row) {
    Select select;
    select.id_source = "tv-set-lang";
    select.default_icon = icon::kGlobe;
    select.with_width(std::min(row.available_width(), 256.0f));
    // The language number doubles as the list position, and a number past the end shows the first
    // entry.
    std::size_t index = position_of(model.language, languages.size(), 0);
    if (select.show(row, index, languages).changed() && index < languages.size()) {
      // Only the position is sent; the label plays no part in the choice.
      push_ui_action(actions, a::SetLanguage{static_cast<std::uint8_t>(index)});
    }
  });
}

void workflow_section(Ui& ui, const ViewModel& model, ActionList& actions, const Texts& tr) {
  // A local copy for the toggle to work on; the model itself is read-only here.
  bool follow = model.auto_scroll;
  settings_row::show(ui, 46, tr("menu.auto_scroll"), tr("settings.follow_desc"), [&](Ui& row) {
    // The action carries no value, it only asks for a flip. It must therefore be pushed once per
    // change: pushing it on each frame would keep switching the setting back and forth.
    if (toggle::show(Toggle{tr("menu.auto_scroll"), follow, ControlSize::Default, false}, row).changed()) {
      push_ui_action(actions, a::ToggleAutoScroll{});
    }
  });
}

}  // namespace

// Section callbacks push their actions while modal::show runs, so a change made in the frame that
// closes the dialog is still sent.
void settings_modal(Ui& ui, const ViewModel& model, UiState& state, ActionList& actions) {
  const Texts tr(model.language);
  Modal m;
  m.id = WidgetId::from_string("tv-settings-modal");
  m.title = tr("settings.title");
  m.subtitle = tr("settings.subtitle");
  m.icon = icon::kGear;
  m.icon_tone = Intent::Accent;
  m.close_label = tr("common.close");
  m.with_width(610);
  // Filled in by the footer callback and read after modal::show returns.
  bool done = false;
  const auto response = modal::show(
      ui.ctx(), m,
      [&](Ui& body) {
        body.set_width(body.available_width());
        titled_section(body, SectionSpec{.title = tr("settings.sec_appearance"), .icon = icon::kPalette});
        section_card(body, [&](Ui& card) { appearance_section(card, model, actions, tr); });
        body.add_space(8.0f);
        titled_section(body, SectionSpec{.title = tr("settings.sec_workflow"), .icon = icon::kSliders});
        section_card(body, [&](Ui& card) { workflow_section(card, model, actions, tr); });
      },
      [&](Ui& footer) {
        // A row as high as the button, so the footer does not stretch down the screen.
        footer.with_layout(
            Layout::right_to_left(Align::Center),
            [&](Ui& row) { done = Button::primary(tr("common.done")).show(row).clicked(); }, true);
      });
  // Every change is applied and saved already: closing only closes.
  if (done || response.dismissed) state.modal = tolvane_app_core::ModalKind::None;
}

}  // namespace tolvane_app_shell
