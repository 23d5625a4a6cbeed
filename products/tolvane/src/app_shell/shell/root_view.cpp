#include "tolvane_app_shell/root_view.hpp"

#include <algorithm>
#include <array>

#include "tolvane_app_shell/menus.hpp"
#include "tolvane_app_shell/modal_layer.hpp"
#include "tolvane_app_shell/shell_texts.hpp"
#include "tolvane_app_shell/startup_sheet.hpp"
#include "tolvane_app_shell/status_bar.hpp"
#include "tolvane_app_shell/toast_host.hpp"
#include "tolvane_views/views_state.hpp"
#include "tolvane_views/workspace/page.hpp"
#include "wenlo_kit/components/split_pane.hpp"
#include "wenlo_kit/dialogs/callout/callout.hpp"
#include "wenlo_kit/i18n/language.hpp"
#include "wenlo_kit/input/focus.hpp"
#include "wenlo_kit/input/ui_input.hpp"
#include "wenlo_kit/menu/menu_host.hpp"
#include "wenlo_kit/paint/surface_painters.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"

namespace tolvane_app_shell {
namespace {

using namespace wenlo_kit;

void run(const ViewHook& hook, Ui& ui, const ViewModel& model, UiState& state, ActionList& actions) {
  if (hook) hook(ui, model, state, actions);
}

// The workspace column: transport strip, the error callout, then the waveform above the editor.
void workspace_column(Ui& ui, const ViewModel& model, UiState& state, ActionList& actions, const ShellHooks& hooks) {
  ui.style_mut().spacing.item_spacing.y = 8.0f;
  run(hooks.transport, ui, model, state, actions);
  tolvane_views::page::page_callouts(ui, model, actions);
  SplitPane split;
  split.id_source = "tv-waveform-editor-split";
  split.side = SplitSide::Top;
  split.default_primary(70.0f).min_panes(50.0f, 340.0f);
  split_pane::show(
      split, ui, state.waveform_height, [&](Ui& top) { run(hooks.waveform, top, model, state, actions); },
      [&](Ui& bottom) { run(hooks.editor, bottom, model, state, actions); });
  state.waveform_height = std::min(state.waveform_height, 172.0f);
}

}  // namespace

bool root_view(Ui& root, const ViewModel& model, UiState& state, ActionList& actions, const ShellHooks& hooks) {
  Context& ctx = root.ctx();
  const Theme t = theme::apply_key_to_ui(model.theme_key, root);
  const CatalogLanguage language = catalog_language(model.language);
  if (i18n::window::current_language(ctx) != language) i18n::window::set_language(ctx, language);

  app_keys::KeyOwners owners;
  if (hooks.key_owners) {
    owners = hooks.key_owners(ctx);
  } else {
    tolvane_views::ViewsState& views = tolvane_views::views_state(state);
    // The score's context menu is a popup as well: the keys are its own while it is open.
    owners.popup_open = menu::host(ctx).any_open() || views.score_context_menu.has_value();
    // A button the pointer clicked keeps the focus but not the keys: Space still plays.
    owners.widget_focused = ctx.focus().holds_keys();
    owners.waveform_keys = views.waveform_owns_keys;
    owners.text_input = ctx.focus().wants_text_input();
  }
  const std::size_t before = actions.size();
  app_keys::handle_shortcuts(ctx, model, state, actions, owners);
  // A key the shortcuts acted on does not also walk the focus from a clicked widget.
  if (actions.size() > before && !owners.widget_focused) ctx.focus().cancel_move();

  const Rect screen = root.max_rect();
  Painter p = root.painter();
  p.rect_filled(screen, CornerRadius{}, t.bg);
  const Rect bar = title_bar(root, model, state, actions, hooks.menus ? hooks.menus : MenuRow(menu_bar_row));
  const Rect status = status_bar(root, model);

  // The page between the bars.
  UiBuilder page;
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
    Painter overlay = ctx.layer_painter(LayerId{Order::Foreground, WidgetId::from_string("tv-drop")});
    overlay.set_clip_rect(screen);
    drop_zone::paint_overlay(overlay, screen, CornerRadius::same(10.0f), t.dark, t.accent,
                             is_chinese(model.language) ? "拖入音频文件或 .tolv 工程" : "Drop audio file or .tolv project");
  }
  window_resize_edges(ctx);
  if (hooks.startup) {
    hooks.startup(root, model, state, actions);
  } else {
    startup_dialog_content(root, model, state, actions);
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
