// shell-shot [--size WxH] [--frames N] [--events FILE] [--theme dark|light|system] [--language TAG]
// [--file PATH] --out PNG: the real window and App, scripted input, the last frame's pixels as a
// PNG and its accessibility records as JSON.
#include <cmath>
#include <fstream>
#include <iostream>
#include <sstream>

#include "command.hpp"
#include "json_core/write.hpp"
#include "script_steps.hpp"
#include "tolvane_app_shell/shell_window.hpp"
#include "wenlo_kit/i18n/translation_catalog.hpp"

namespace {

using json_core::Value;
using tolvane_app_core::ThemePreference;

// Opens a window, replays a script of input against it and reports what the last frame showed.
// Arguments and script are checked before the window opens, though theme and language names are
// checked after. Capture and accessibility recording are switched on before the first frame, then
// come the warm-up frames, the script steps and two closing frames. The screenshot and the JSON
// both describe that final frame, so nothing may draw between them. Errors go to stderr and give
// exit code 1.
int fail(const std::string& text) {
  std::cerr << "tolvane-dev: shell-shot: " << text << "\n";
  return 1;
}

// Compares the tag exactly with each catalog language and returns the index, which is the form the
// settings and the app's language object both take below. An unknown tag gives nothing.
std::optional<std::uint8_t> language_of(const std::string& tag) {
  for (std::uint8_t i = 0; i < wenlo_kit::kCatalogLanguageCount; ++i) {
    if (wenlo_kit::language_tag(static_cast<wenlo_kit::CatalogLanguage>(i)) == tag) return i;
  }
  return std::nullopt;
}

int shell_shot(std::span<const std::string> args) {
  std::string out, events_path, theme, language, file;
  int width = 1420, height = 880, frames = 30;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Every option here takes a value, so this can come before the name is examined. A stray last
    // argument is therefore reported as lacking a value.
    if (i + 1 >= args.size()) return fail(a + " needs a value");
    const std::string& v = args[++i];
    if (a == "--out") {
      out = v;
    } else if (a == "--events") {
      events_path = v;
    } else if (a == "--theme") {
      theme = v;
    } else if (a == "--language") {
      language = v;
    } else if (a == "--file") {
      file = v;
    } else if (a == "--frames") {
      // Text that is not a number becomes 0 and a negative count also runs no warm-up frames; the
      // two closing frames are still drawn.
      frames = std::atoi(v.c_str());
    } else if (a == "--size") {
      // Both numbers must be read, and each must be at least 100: "800x600" passes, while "800"
      // yields one number and is refused.
      if (std::sscanf(v.c_str(), "%dx%d", &width, &height) != 2 || width < 100 || height < 100) {
        return fail("--size takes WxH");
      }
    } else {
      return fail("unknown argument " + a);
    }
  }
  if (out.empty()) return fail("--out PNG is required");
  std::vector<tolvane_dev::Step> steps;
  // The script is parsed in full before the window opens, so a mistake in its last step is
  // reported without running the earlier ones.
  if (!events_path.empty()) {
    std::ifstream in(events_path, std::ios::binary);
    if (!in) return fail("cannot read " + events_path);
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    if (!tolvane_dev::parse_script(text.str(), steps, error)) return fail(events_path + ": " + error);
  }
  tolvane_app_shell::ShellOptions options;
  options.width = width;
  options.height = height;
  options.scripted_clock = true;
  options.icon = tolvane_app_shell::window_icon();
  if (!file.empty()) options.file = file;
  auto opened = tolvane_app_shell::ShellWindow::open(std::move(options));
  if (!opened) return fail(opened.error());
  auto& shell = **opened;
  auto& app = shell.app();
  // The look asked for, and the recent file the opened --file becomes, hold in memory only: the
  // user's settings file is left alone.
  app.settings().keep_in_memory();
  // An empty string means the option was not given, and the theme from the settings stays in
  // force.
  if (!theme.empty()) {
    if (theme == "dark") app.settings().set_theme(ThemePreference::Dark);
    else if (theme == "light") app.settings().set_theme(ThemePreference::Light);
    else if (theme == "system") app.settings().set_theme(ThemePreference::System);
    else return fail("--theme takes dark, light or system");
  }
  if (!language.empty()) {
    const auto lang = language_of(language);
    if (!lang) return fail("unknown language " + language);
    app.settings().set_locale(*lang);
    // The setting and the language in use are separate objects, so both are set.
    app.language().set_language(*lang);
  }
  shell.host().capture_frames(true);
  shell.host().ctx().access().listen(true);
  // These frames let the window take shape before the first scripted step acts on it.
  for (int i = 0; i < frames; ++i) shell.frame(false);
  for (const auto& s : steps) {
    switch (s.kind) {
      // Only a Frames step draws in this loop. Input and Advance steps in a row therefore come
      // before the same next frame, and a script that needs a reaction between them must put a
      // Frames step there.
      case tolvane_dev::Step::Kind::Input: shell.host().inject(s.event); break;
      case tolvane_dev::Step::Kind::Advance: shell.host().advance(s.seconds); break;
      case tolvane_dev::Step::Kind::Frames:
        for (int i = 0; i < s.frames; ++i) shell.frame(false);
        break;
    }
  }
  // New areas measure themselves in their first frame; the picture is the frame after.
  shell.frame(false);
  shell.frame(false);
  if (auto written = shell.host().screenshot(out); !written) return fail(wenlo_kit::to_string(written.error()));
  Value access = Value::array();
  for (const auto& r : shell.host().ctx().access().records()) {
    Value o = Value::object();
    o.push("role", Value::string(std::string(wenlo_kit::role_name(r.info.role))));
    // The key is left out when a record has no label, so a reader can tell that from an empty
    // label.
    if (r.info.label) o.push("label", Value::string(*r.info.label));
    o.push("enabled", Value::boolean(r.info.enabled));
    Value rect = Value::array();
    // The order is left, top, right, bottom: two corners, not a position and a size.
    for (float f : {r.rect.min.x, r.rect.min.y, r.rect.max.x, r.rect.max.y}) rect.push(Value::f32(f));
    o.push("rect", std::move(rect));
    access.push(std::move(o));
  }
  Value v = Value::object();
  v.push("out", Value::string(out));
  // The size comes from the captured pixels, not from the --size argument.
  v.push("width", Value::u64(static_cast<std::uint64_t>(shell.host().last_pixels().width)));
  v.push("height", Value::u64(static_cast<std::uint64_t>(shell.host().last_pixels().height)));
  v.push("title", Value::string(app.ui_frame().title()));
  v.push("status", Value::string(app.status_line()));
  // A settled window waits for input: no repaint asked for, now or later.
  const auto& last = shell.host().last_output();
  // A finite repaint_after is a repaint scheduled for later, so it counts as unsettled just as an
  // immediate request does.
  v.push("settled", Value::boolean(!last.repaint && !std::isfinite(last.repaint_after)));
  v.push("access", std::move(access));
  std::cout << json_core::write_pretty(v) << "\n";
  return 0;
}

const tolvane_dev::Registration kShellShot(
    "shell-shot",
    "shell-shot [--size WxH] [--frames N] [--events FILE] [--theme dark|light|system] [--language TAG] [--file PATH] --out PNG",
    shell_shot);

}  // namespace
