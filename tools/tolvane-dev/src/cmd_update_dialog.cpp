// view-shot --view update-dialog: the update dialog in one of its states, drawn by the
// per-frame driver over stand-in operations (no file, network or installer is touched).
#include <iostream>
#include <optional>

#include <nlohmann/json.hpp>

#include "tolvane_app_shell/update_product.hpp"
#include "update_dialog_shot.hpp"
#include "update_kit/update_dialog.hpp"
#include "wenlo_kit/fonts/fonts.hpp"
#include "wenlo_kit/host/window_host.hpp"
#include "wenlo_kit/i18n/language.hpp"
#include "wenlo_kit/i18n/locale.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"
#include "wenlo_kit/ui/context.hpp"

namespace tolvane_dev {
namespace {

using nlohmann::json;
using namespace update_kit;

// A fixed time in seconds, used both as the current time and as the last check. The two are equal,
// so no time has passed since that check, whenever the picture is taken.
constexpr std::uint64_t kNow = 1'800'000'000;

// The default 2 stands for arguments that cannot be used. Failures of the window or the screenshot
// pass 1, so a caller can tell the two apart.
int fail(const std::string& text, int code = 2) {
  std::cout << json{{"error", text}}.dump() << "\n";
  return code;
}

// Made-up release data for the states that show one. The .invalid domain is reserved and does not
// resolve, so the address leads nowhere.
Download sample_release() {
  return Download{"0.1.13",
                  "tolvane-0.1.13-linux-x64.AppImage",
                  48'300'000,
                  std::string(64, '0'),
                  "https://downloads.invalid/tolvane-0.1.13-linux-x64.AppImage",
                  "linux-x64",
                  "x86_64",
                  "appimage"};
}

// Maps the --state word to a filled-in dialog state. An unknown word gives nullopt, which the
// caller turns into an error naming it.
std::optional<UpdateState> state_named(std::string_view name) {
  if (name == "idle") return state::Idle{};
  if (name == "checking") return state::Checking{};
  if (name == "up-to-date") return state::UpToDate{};
  if (name == "available") return state::Available{sample_release()};
  // 20.3 of 48.3 million bytes is about 42 percent, which puts the progress partway. The total
  // equals the size in sample_release.
  if (name == "downloading") return state::Downloading{20'300'000, 48'300'000};
  if (name == "downloaded") {
    return state::Downloaded{sample_release(), "/home/user/.cache/ostrel-software/tolvane/updates/tolvane-0.1.13-linux-x64.AppImage",
                             std::nullopt};
  }
  if (name == "installing") return state::Installing{};
  if (name == "ready") return state::Ready{};
  if (name == "failed") return state::Failed{"The update service returned inconsistent release information."};
  if (name == "incomplete") return state::Incomplete{};
  return std::nullopt;
}

// Automatic checking on and checked just now, so the driver starts nothing; every other
// operation does nothing.
UpdateServices still_services() {
  UpdateServices s;
  // The lambdas below capture this by value, because they are called long after this function has
  // returned.
  const Prefs prefs{true, kNow, std::nullopt};
  s.now = [] { return kNow; };
  // Reports that no pending version was cleared, so no cached installer needs removing.
  s.reconcile_pending = [prefs](const ProductInfo&, std::string_view) {
    return TextResult<std::pair<Prefs, std::optional<update_kit_release::SemVer>>>(std::pair{prefs, std::nullopt});
  };
  s.remove_cached_installer = [](const ProductInfo&, const update_kit_release::SemVer&,
                                 update_kit_release::UpdatePlatform) {};
  s.set_automatic = [prefs](const ProductInfo&, bool) { return TextResult<Prefs>(prefs); };
  // The false says that no check should go ahead.
  s.record_check = [prefs](const ProductInfo&, bool) {
    return TextResult<std::pair<Prefs, bool>>(std::pair{prefs, false});
  };
  s.set_pending = [prefs](const ProductInfo&, const Download&) { return TextResult<Prefs>(prefs); };
  s.clear_pending = [prefs](const ProductInfo&, std::string_view) { return TextResult<Prefs>(prefs); };
  // A success holding an empty optional means there is no newer release, which is different from a
  // failed check.
  s.check = [](const ProductInfo&, std::string_view, update_kit_release::UpdatePlatform, const base_core::CancelToken&) {
    return TextResult<std::optional<Download>>(std::nullopt);
  };
  s.download = [](const ProductInfo&, const Download&, update_kit_release::DownloadProgress&) {
    return TextResult<std::filesystem::path>(base_core::unexpected(std::string("not in a picture")));
  };
  s.launch_installer = [](const ProductInfo&, const std::filesystem::path&, const Download&) {
    return TextResult<void>();
  };
  s.reveal_installer = [](const std::filesystem::path&) { return TextResult<void>(); };
  // Refuses to start a thread and drops the function it was given without calling it. No
  // background work can then change the state while the frames are drawn.
  s.start_thread = [](std::function<void()>) {
    return TextResult<std::thread>(base_core::unexpected(std::string("not in a picture")));
  };
  return s;
}

}  // namespace

// Looks for the two words side by side anywhere in the arguments. The bound i + 1 leaves out the
// last argument, which has no partner, and also copes with an empty list.
bool wants_update_dialog(std::span<const std::string> args) {
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == "--view" && args[i + 1] == "update-dialog") return true;
  }
  return false;
}

// Checks the arguments, opens a window, draws the dialog in the chosen state for 30 frames and
// saves the picture. The state is forced from outside in each frame and not reached by running the
// updater.
int update_dialog_shot(std::span<const std::string> args) {
  std::string state_name = "idle";
  std::string out;
  std::string language = "en";
  bool dark = true;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Each argument here is a name followed by a value, so a name left alone at the end is refused
    // before its value is read.
    if (i + 1 >= args.size()) return fail("view-shot: " + a + " needs a value");
    const std::string& v = args[++i];
    // Its value is passed over, since wants_update_dialog is what looks for it.
    if (a == "--view") continue;
    if (a == "--state") {
      state_name = v;
    } else if (a == "--out") {
      out = v;
    } else if (a == "--language") {
      language = v;
    } else if (a == "--theme" && (v == "dark" || v == "light")) {
      // Only dark and light get here. "--theme blue" fails the condition above and is reported as
      // an unknown argument.
      dark = v == "dark";
    } else {
      return fail("view-shot: unknown argument " + a + " " + v);
    }
  }
  const std::optional<UpdateState> state = state_named(state_name);
  if (!state) return fail("view-shot: no update dialog state " + state_name);
  const auto lang = wenlo_kit::detect_system_locale(language);
  if (!lang) return fail("view-shot: no language " + language);
  // The last of the argument checks, all made before a window is opened, so a mistyped command
  // fails without needing a display.
  if (out.empty()) return fail("view-shot: --out is missing");

  wenlo_kit::WindowOptions window;
  window.title = "Tolvane update dialog";
  window.width = 760;
  window.height = 600;
  // With a scripted clock and the desktop theme unwatched, the picture does not depend on the
  // machine's speed or its current theme.
  window.scripted_clock = true;
  window.watch_desktop_theme = false;
  auto host = wenlo_kit::WindowHost::open(window);
  if (!host) return fail("view-shot: " + to_string(host.error()), 1);
  wenlo_kit::Context& ctx = (*host)->ctx();
  // Fonts, the glyphs for the dialog's texts and the language are all set before the first frame,
  // so that no frame is laid out without them.
  wenlo_kit::register_fonts(ctx);
  wenlo_kit::register_cjk_font(ctx);
  wenlo_kit::fonts::add_catalog_glyphs(ctx, update_text_catalog());
  wenlo_kit::i18n::window::set_language(ctx, *lang);
  const ProductInfo& product = tolvane_app_shell::update_product();
  // Installed before any frame runs, because update_dialog_ui works through these services and
  // must find the inert ones from the start.
  set_update_services(ctx, product, still_services());
  const wenlo_kit::ThemeKey key = wenlo_kit::make_theme_key(
      wenlo_kit::KitAccent::Orange, dark ? wenlo_kit::ThemePreference::Dark : wenlo_kit::ThemePreference::Light, false,
      true);
  (*host)->capture_frames(true);
  // Past the dialog's entrance.
  for (int i = 0; i < 30; ++i) {
    (*host)->run_frame(
        [&](wenlo_kit::Ui& ui) {
          // Applied in each frame ahead of the fill, which takes its colour from the theme
          // returned here.
          const wenlo_kit::Theme theme = wenlo_kit::theme::apply_key_to_ui(key, ui);
          ui.painter().rect_filled(ui.max_rect(), {}, theme.bg);
          // The record may not exist yet, and a frame without one just goes on. Once it is there,
          // the state is written again in each frame, so whatever the driver did to it in the
          // frame before is overwritten. The lock ends with this block, before update_dialog_ui is
          // called.
          if (UpdateHandle record = find_update_record(ctx, product)) {
            std::lock_guard lock(record->mutex);
            record->state = *state;
            record->dialog_open = true;
          }
          // One patch version below the 0.1.13 of sample_release, so the offered release reads as
          // newer.
          update_dialog_ui(ui, product, "0.1.12");
        },
        false);
  }
  if (auto written = (*host)->screenshot(out); !written) return fail("view-shot: " + to_string(written.error()), 1);
  std::cout << json{{"view", "update-dialog"},
                    {"state", state_name},
                    {"screenshot", out},
                    {"width", (*host)->last_pixels().width},
                    {"height", (*host)->last_pixels().height}}
                   .dump(2)
            << "\n";
  // Done while the host is still alive, since ctx is a reference obtained from it.
  close_updates(ctx, product);
  return 0;
}

}  // namespace tolvane_dev
