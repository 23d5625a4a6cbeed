#pragma once
// The App's window and language ports over the kit's context.
#include "tolvane_app_core/ports/language_port.hpp"
#include "tolvane_app_core/ports/window_port.hpp"
#include "wenlo_kit/ui/context.hpp"

namespace tolvane_app_shell {

// The logic runs inside a frame, so its requests become the frame's viewport commands.
class KitWindowPort final : public tolvane_app_core::WindowPort {
 public:
  explicit KitWindowPort(wenlo_kit::Context& ctx) : ctx_(ctx), repaint_(ctx.repaint_signal()) {}
  bool close_requested() override;
  std::vector<tolvane_app_core::DroppedFile> dropped_files() override;
  void cancel_close() override;
  void close() override;
  void set_title(const std::string& title) override;
  // The root view applies the view model's theme key at the top of every pass.
  void apply_theme(tolvane_app_core::ThemeKey) override {}
  void request_repaint() override { repaint_.raise(); }
  void request_repaint_after(double seconds) override { ctx_.request_repaint_after(seconds); }

 private:
  wenlo_kit::Context& ctx_;
  wenlo_kit::RepaintSignal& repaint_;
};

// The kit's language detection and its per-window language.
class KitLanguagePort final : public tolvane_app_core::LanguagePort {
 public:
  explicit KitLanguagePort(wenlo_kit::Context& ctx) : ctx_(ctx) {}
  std::uint8_t detect_startup_language() override;
  std::uint8_t current_language() override;
  void set_language(std::uint8_t language) override;

 private:
  wenlo_kit::Context& ctx_;
};

}  // namespace tolvane_app_shell
