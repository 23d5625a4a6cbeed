/*
 * Draws the whole window content for one pass and takes the keyboard shortcuts first. The title
 * and status bars are laid out before the page, because the page fills the space they leave. Hooks
 * can replace the menus, page, startup view and modals; without a page hook, workspace_column
 * stacks the transport, waveform and editor hooks. The same model, state and action list are
 * handed through to the parts that need them.
 */
#include "tolvane_app_shell/root_view.hpp"

#include <algorithm>
#include <array>

#include "tolvane_app_shell/menus.hpp"
#include "tolvane_app_shell/modal_layer.hpp"
#include "tolvane_app_shell/shell_texts.hpp"
#include "tolvane_app_shell/status_bar.hpp"
#include "tolvane_app_shell/toast_host.hpp"
#include "wenlo_kit/i18n/language.hpp"
#include "wenlo_kit/input/focus.hpp"
#include "wenlo_kit/input/ui_input.hpp"
#include "wenlo_kit/menu/menu_host.hpp"
#include "wenlo_kit/paint/surface_painters.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"

namespace tolvane_app_shell {
namespace {

using namespace wenlo_kit;

// An unset hook draws nothing, so a caller may supply only some of the views.
void run(const ViewHook& hook, Ui& ui, const ViewModel& model, UiState& state, ActionList& actions) {
  if (hook) hook(ui, model, state, actions);
}

// The workspace column: transport strip, then the waveform above the editor.
void workspace_column(Ui& ui, const ViewModel& model, UiState& state, ActionList& actions, const ShellHooks& hooks) {
  ui.style_mut().spacing.item_spacing.y = 8.0f;
  run(hooks.transport, ui, model, state, actions);
  const Rect rest = ui.available_rect_before_wrap();
  // With 100 left and a wanted height of 172 the waveform gets 100. The inner max keeps the upper
  // bound from going below 0, which std::clamp requires.
  const float waveform = std::clamp(state.waveform_height, 0.0f, std::max(rest.height(), 0.0f));
  UiBuilder top;
  top.max_rect = Rect::from_min_size(rest.min, {rest.width(), waveform});
  top.id_salt = "tv-waveform";
  Ui top_ui(ui, top);
  run(hooks.waveform, top_ui, model, state, actions);
  UiBuilder bottom;
  // The editor starts 8 below the waveform: with rest starting at y 100 and a waveform of 172, its
  // top is at 280.
  bottom.max_rect = Rect{{rest.min.x, rest.min.y + waveform + 8.0f}, rest.max};
  bottom.id_salt = "tv-editor";
  Ui bottom_ui(ui, bottom);
  run(hooks.editor, bottom_ui, model, state, actions);
  state.waveform_height = std::min(state.waveform_height, 172.0f);
}

}  // namespace

bool root_view(Ui& root, const ViewModel& model, UiState& state, ActionList& actions, const ShellHooks& hooks) {
  Context& ctx = root.ctx();
  // Comes first so that everything below is drawn with the model's theme.
  const Theme t = theme::apply_key_to_ui(model.theme_key, root);
  const CatalogLanguage language = catalog_language(model.language);
  // The language is set only on a change, not on every pass.
  if (i18n::window::current_language(ctx) != language) i18n::window::set_language(ctx, language);

  // Tells the shortcut handler whether a popup or a focused widget has a claim on the keys. It is
  // gathered before this pass draws anything, and a key_owners hook replaces the default answer
  // completely.
  app_keys::KeyOwners owners;
  if (hooks.key_owners) {
    owners = hooks.key_owners(ctx);
  } else {
    owners.popup_open = menu::host(ctx).any_open();
    owners.widget_focused = ui_state::focused_id(ctx).has_value();
  }
  app_keys::handle_shortcuts(ctx, model, state, actions, owners);

  const Rect screen = root.max_rect();
  Painter p = root.painter();
  p.rect_filled(screen, CornerRadius{}, t.bg);
  const Rect bar = title_bar(root, model, state, actions, hooks.menus ? hooks.menus : MenuRow(menu_bar_row));
  const Rect status = status_bar(root, model);

  // The page between the bars.
  UiBuilder page;
  // On a screen 1020 wide the page is 996 wide, 12 in from each side, with a gap of 8 to both
  // bars.
  page.max_rect = Rect{{screen.min.x + 12.0f, bar.max.y + 8.0f}, {screen.max.x - 12.0f, status.min.y - 8.0f}};
  page.layout = Layout::top_down(Align::Min);
  page.id_salt = "tv-page";
  Ui page_ui(root, page);
  if (hooks.page) {
    hooks.page(page_ui, model, state, actions);
  } else {
    workspace_column(page_ui, model, state, actions, hooks);
  }

  if (!ui_input::no_hovered_files(ctx)) {
    // Painted on a foreground layer while files hover over the window, so it lies above the page
    // already drawn.
    Painter overlay = ctx.layer_painter(LayerId{Order::Foreground, WidgetId::from_string("tv-drop")});
    overlay.set_clip_rect(screen);
    drop_zone::paint_overlay(overlay, screen, CornerRadius::same(10.0f), t.dark, t.accent,
                             is_chinese(model.language) ? "拖入音频文件或 .tolv 工程" : "Drop audio file or .tolv project");
  }
  window_resize_edges(ctx);
  // Without a startup view there is no sheet to close, so the empty workspace takes the keys.
  if (hooks.startup) {
    hooks.startup(root, model, state, actions);
  } else {
    state.startup_shown = false;
  }
  // The modal layer: the busy overlay or the open modal, then the toasts.
  if (hooks.modals) {
    hooks.modals(root, model, state, actions);
  } else {
    modal_layer(root, model, state, actions);
  }
  toast_stack(ctx, state, actions);
  return false;
}

}  // namespace tolvane_app_shell
