/*
 * Opens the application window, connects the App to it through ports and drives it frame by frame.
 * ShellWindow::open creates the host first, since the fonts, the look and the window and language
 * ports are all built on its context. Each frame then runs the App's logic once and draws
 * root_view, possibly in two passes. run_gui is the entry that adds the update dialog and stays in
 * the loop until the window closes.
 */
#include "tolvane_app_shell/shell_window.hpp"

#include "kit_ports.hpp"
#include "base_core/version.hpp"
#include "tolvane_app_core/ports/audio_thread_port.hpp"
#include "tolvane_app_shell/native_dialogs.hpp"
#include "tolvane_app_shell/shell_texts.hpp"
#include "tolvane_app_shell/update_product.hpp"
#include "tolvane_views/texts.hpp"
#include "tolvane_views/workspace/page.hpp"
#include "update_kit/update_dialog.hpp"
#include "wenlo_kit/fonts/fonts.hpp"
#include "wenlo_kit/look/look.hpp"

namespace tolvane_app_shell {

using tolvane_app_core::App;

wenlo_kit::WindowOptions native_options(const ShellOptions& options) {
  wenlo_kit::WindowOptions o;
  o.title = base_core::kProductName;
  o.width = options.width;
  o.height = options.height;
  o.min_width = 1020;
  o.min_height = 680;
  // No system frame: root_view draws the title bar and calls window_resize_edges in its place.
  o.decorated = false;
  o.x11_class = base_core::kProductId;
  o.icon = options.icon;
  // (12, 12, 12) at alpha 180, premultiplied.
  o.clear_color = wenlo_kit::Color32::from_rgba_premultiplied(9, 9, 9, 180);
  o.scripted_clock = options.scripted_clock;
  return o;
}

wenlo_kit::ContextOptions context_options() {
  wenlo_kit::ContextOptions o;
  // A frame may be laid out a second time, which is why frame() looks at the pass index and at
  // will_discard.
  o.max_passes = 2;
  return o;
}

base_core::expected<std::unique_ptr<ShellWindow>, std::string> ShellWindow::open(ShellOptions options) {
  auto host = wenlo_kit::WindowHost::open(native_options(options), context_options());
  if (!host) return base_core::unexpected(wenlo_kit::to_string(host.error()));
  std::unique_ptr<ShellWindow> shell(new ShellWindow());
  shell->host_ = std::move(*host);
  shell->hooks_ = std::move(options.hooks);
  // The default page is used only if the caller gave neither a page nor a transport hook.
  // root_view prefers a page over the workspace column, so setting it regardless would hide a
  // transport the caller supplied.
  if (!shell->hooks_.page && !shell->hooks_.transport) shell->hooks_.page = tolvane_views::page::page_content;
  wenlo_kit::Context& ctx = shell->host_->ctx();
  ctx.memory().clear();
  wenlo_kit::install_look(ctx, 0);
  wenlo_kit::fonts::add_catalog_glyphs(ctx, shell_catalog(0));
  wenlo_kit::fonts::add_catalog_glyphs(ctx, update_kit::update_text_catalog());
  wenlo_kit::fonts::add_catalog_glyphs(ctx, tolvane_views::symbol_glyphs());
  wenlo_kit::fonts::add_catalog_glyphs(ctx, shell_symbol_glyphs());

  tolvane_app_core::AppPorts ports;
  ShellWindow* self = shell.get();
  // self stays valid when the unique_ptr is moved, as the object itself does not move. app_ is
  // still null while App::create runs, so an error reported during that time is dropped.
  ports.dialogs = std::make_shared<NativeFileDialogs>([self](std::string text) {
    if (self->app_) self->app_->show_error(std::move(text));
  });
  // Without a sound device the audio thread still runs and reports why through its status.
  ports.audio = std::make_shared<tolvane_app_core::AudioThreadPort>();
  ports.window = std::make_shared<KitWindowPort>(ctx);
  ports.language = std::make_shared<KitLanguagePort>(ctx);
  tolvane_app_core::AppStartup startup;
  startup.file = std::move(options.file);
  shell->app_ = App::create(std::move(ports), std::move(startup));
  return shell;
}

// The updates are closed while the context still exists, then playback is stopped, and the App is
// destroyed before the host whose context its ports were built on.
ShellWindow::~ShellWindow() {
  // A download still running is stopped and its thread joined before anything else goes.
  if (host_) update_kit::close_updates(host_->ctx(), update_product());
  if (app_) app_->on_exit();
  app_.reset();
}

bool ShellWindow::frame(bool wait) {
  wenlo_kit::Context& ctx = host_->ctx();
  const bool open = host_->run_frame(
      [&](wenlo_kit::Ui& root) {
        const int pass = ctx.passes().pass_index();
        // In a frame of two passes the logic runs once and the ui twice, so state does not advance
        // twice for one frame.
        if (pass == 0) app_->logic();
        app_->ui(tolvane_app_core::UiPass{static_cast<std::uint32_t>(pass), false,
                                          [&ctx] { return ctx.passes().will_discard(); }},
                 [&](const tolvane_app_core::ViewModel& model, tolvane_app_core::UiState& state,
                     tolvane_app_core::ActionList& actions) { return root_view(root, model, state, actions, hooks_); });
        // Skipped in a pass that will be thrown away, so the update dialog is drawn just in the
        // one that is kept.
        if (hooks_.updater && !ctx.passes().will_discard()) hooks_.updater(root);
      },
      wait);
  return open;
}

void ShellWindow::run() {
  while (frame()) {
  }
}

// Returns the error text if the window cannot open; otherwise it returns after the window has
// closed.
base_core::expected<void, std::string> run_gui(std::optional<wenlo_kit::PngImage> icon,
                                              std::optional<std::filesystem::path> file) {
  ShellOptions options;
  options.icon = std::move(icon);
  options.file = std::move(file);
  options.hooks.updater = [](wenlo_kit::Ui& root) {
    update_kit::update_dialog_ui(root, update_product(), base_core::kProductVersion);
  };
  auto shell = ShellWindow::open(std::move(options));
  if (!shell) return base_core::unexpected(shell.error());
  (*shell)->run();
  return {};
}

}  // namespace tolvane_app_shell
