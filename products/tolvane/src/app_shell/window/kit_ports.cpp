/*
 * Carries out the app's window and language ports by passing each call on to the kit's context,
 * converting types at the border: paths, viewport commands and the byte that stands for a
 * language.
 */
#include "kit_ports.hpp"

#include "tolvane_app_shell/shell_texts.hpp"
#include "wenlo_kit/i18n/language.hpp"
#include "wenlo_kit/ui/viewport.hpp"

namespace tolvane_app_shell {

using wenlo_kit::ViewportCommand;

bool KitWindowPort::close_requested() { return wenlo_kit::ui_viewport::close_requested(ctx_); }

std::vector<tolvane_app_core::DroppedFile> KitWindowPort::dropped_files() {
  std::vector<tolvane_app_core::DroppedFile> files;
  // The window system hands the paths over as bytes; they stay bytes.
  for (const std::string& p : ctx_.input().dropped_files()) files.push_back({std::filesystem::path(p)});
  return files;
}

void KitWindowPort::cancel_close() { ctx_.send_viewport_command(ViewportCommand::of(ViewportCommand::Kind::CancelClose)); }
void KitWindowPort::close() { ctx_.send_viewport_command(ViewportCommand::of(ViewportCommand::Kind::Close)); }

void KitWindowPort::set_title(const std::string& title) {
  ViewportCommand c = ViewportCommand::of(ViewportCommand::Kind::Title);
  c.text = title;
  ctx_.send_viewport_command(std::move(c));
}

std::uint8_t KitLanguagePort::detect_startup_language() {
  // The kit's language is set up first, so that the value read on the next line is the one it
  // settled on.
  wenlo_kit::i18n::init_language(ctx_);
  return current_language();
}

std::uint8_t KitLanguagePort::current_language() {
  return static_cast<std::uint8_t>(wenlo_kit::i18n::window::current_language(ctx_));
}

void KitLanguagePort::set_language(std::uint8_t language) {
  // catalog_language turns the app's byte into the kit's own type; current_language casts the
  // other way.
  wenlo_kit::i18n::window::set_language(ctx_, catalog_language(language));
}

}  // namespace tolvane_app_shell
