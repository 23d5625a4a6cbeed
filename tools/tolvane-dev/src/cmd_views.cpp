// view-shot and view-trace: one workspace view alone, over the demo or an opened file.
// view-shot draws it in a window and writes a PNG; view-trace runs it headlessly with scripted
// input and prints each frame's actions, paint counts and accessibility records.
#include <chrono>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "command.hpp"
#include "parse_number.hpp"
#include "tolvane_app_core/app.hpp"
#include "tolvane_app_core/frame_driver.hpp"
#include "tolvane_app_ui/labels.hpp"
#include "tolvane_views/score/score_view.hpp"
#include "tolvane_views/texts.hpp"
#include "tolvane_views/workspace/grid.hpp"
#include "tolvane_views/workspace/inspector.hpp"
#include "tolvane_views/workspace/mixer.hpp"
#include "tolvane_views/workspace/page.hpp"
#include "tolvane_views/workspace/waveform.hpp"
#include "update_dialog_shot.hpp"
#include "wenlo_kit/fonts/fonts.hpp"
#include "wenlo_kit/host/window_host.hpp"
#include "wenlo_kit/paint/recorder.hpp"
#include "wenlo_kit/theme/theme_apply.hpp"

namespace {

using nlohmann::json;
using namespace tolvane_app_core;
using namespace wenlo_kit;

using ViewFn = void (*)(Ui&, const ViewModel&, UiState&, ActionList&);

// One row of the view table. The name is a view over a string literal, and Options::view points at
// a row, so rows must outlive every command that uses them.
struct ViewInfo {
  std::string_view name;
  ViewFn draw;
  Vec2 size;  // the region a page would give it
};

// The page as the window's central panel shows it: 12 points in from the sides, 8 from the bars.
void workspace_page(Ui& ui, const ViewModel& view, UiState& state, ActionList& actions) {
  // A child Ui on a smaller rectangle, so the page lays itself out inside the margins. With the
  // table's 1420 x 807 region the page gets 1396 x 791.
  UiBuilder b;
  b.max_rect = Margin{12.0f, 12.0f, 8.0f, 8.0f}.shrink(ui.max_rect());
  b.layout = Layout::top_down(Align::Min);
  Ui page(ui, b);
  tolvane_views::page::page_content(page, view, state, actions);
}

// The table is a function-local static: it is built on the first call and stays at one address,
// which lets parse hand out pointers to its rows.
const std::vector<ViewInfo>& views() {
  static const std::vector<ViewInfo> all{
      {"grid", &tolvane_views::grid::groove_grid_view, {1000.0f, 330.0f}},
      {"waveform", &tolvane_views::waveform::waveform_panel, {1000.0f, 110.0f}},
      {"inspector", &tolvane_views::inspector::inspector_view, {1000.0f, 40.0f}},
      {"mixer", &tolvane_views::mixer::mixer_panel, {356.0f, 420.0f}},
      {"score", &tolvane_views::score::score_view_ui, {1180.0f, 560.0f}},
      // Between the title bar and the status strip of a 1420 x 880 window.
      {"workspace", &workspace_page, {1420.0f, 807.0f}},
  };
  return all;
}

// Errors go to stdout as one JSON object, like the results. The default code 2 means bad arguments
// or a bad script; callers pass 1 when the project, the window or the screenshot fails.
int fail(const std::string& text, int code = 2) {
  std::cout << json{{"error", text}}.dump() << "\n";
  return code;
}

struct Options {
  // Null until parse succeeds. region() reads view->size even when --size was given, because
  // value_or evaluates its argument first, so region() must not be called before that.
  const ViewInfo* view = nullptr;
  std::string project = "demo";
  bool dark = true;
  std::string out;
  std::string script;
  std::size_t select = 0;  // the first hits selected
  PaperStyle paper = PaperStyle::MatchTheme;
  std::uint16_t zoom = 1000;  // the staff zoom, per mille
  std::optional<Vec2> size;
  Vec2 region() const { return size.value_or(view->size); }
};

// "1000x330" is split at the first x into 1000 and 330. Both sides must lie in 100 to 8000, ends
// included; anything else gives nullopt, which parse reports as an unknown argument.
std::optional<Vec2> parse_size(const std::string& v) {
  const auto x = v.find('x');
  if (x == std::string::npos) return std::nullopt;
  int w = 0, h = 0;
  if (!tolvane_dev::parse_number(v.substr(0, x), w) || !tolvane_dev::parse_number(v.substr(x + 1), h)) return std::nullopt;
  if (w < 100 || h < 100 || w > 8000 || h > 8000) return std::nullopt;
  return Vec2{static_cast<float>(w), static_cast<float>(h)};
}

// Returns the error text, or nullopt when the options are usable. Arguments are read in pairs of
// name and value, and a repeated option overrides the earlier one.
std::optional<std::string> parse(std::span<const std::string> args, Options& o, bool shot) {
  std::string view = "grid";
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Checked before the name is looked at, so a last argument without a partner gets this message
    // even if no such option exists.
    if (i + 1 >= args.size()) return a + " needs a value";
    const std::string& v = args[++i];
    if (a == "--view") {
      view = v;
    } else if (a == "--project") {
      o.project = v;
    } else if (a == "--theme" && (v == "dark" || v == "light")) {
      // Allowed values are tested in the branch conditions, so "--theme blue" matches no branch
      // and ends in the unknown-argument error instead of being ignored.
      o.dark = v == "dark";
    } else if (a == "--out" && shot) {
      o.out = v;
    } else if (a == "--select" && !v.empty() && v.find_first_not_of("0123456789") == std::string::npos) {
      o.select = std::stoul(v);
    } else if (a == "--paper" && (v == "ivory" || v == "theme")) {
      o.paper = v == "ivory" ? PaperStyle::StudioIvory : PaperStyle::MatchTheme;
    } else if (a == "--zoom" && !v.empty() && v.size() <= 5 && v.find_first_not_of("0123456789") == std::string::npos &&
               std::stoul(v) <= 65535) {
      // At most five digits keeps stoul from overflowing, and the 65535 limit makes the narrowing
      // cast lossless: 70000 passes the length test but is refused by the range test.
      o.zoom = static_cast<std::uint16_t>(std::stoul(v));
    } else if (a == "--size" && parse_size(v)) {
      o.size = parse_size(v);
    } else if (a == "--script" && !shot) {
      o.script = v;
    } else {
      return "unknown argument " + a + " " + v;
    }
  }
  // Looked up after the loop, so --view may stand anywhere among the arguments and grid is used
  // when it is absent.
  for (const auto& info : views()) {
    if (info.name == view) o.view = &info;
  }
  if (o.view == nullptr) return "no view " + view;
  // Only view-shot needs an output path. The script that view-trace needs is checked by view_trace
  // itself.
  if (shot && o.out.empty()) return "--out is missing";
  return std::nullopt;
}

// Stands in for the window when the app runs without one. It reports no close request and no
// dropped files, and drops repaint requests, so frames happen only where this code runs them.
class QuietWindow final : public WindowPort {
 public:
  bool close_requested() override { return false; }
  std::vector<DroppedFile> dropped_files() override { return {}; }
  void cancel_close() override {}
  void close() override {}
  void set_title(const std::string&) override {}
  void apply_theme(ThemeKey) override {}
  void request_repaint() override {}
  void request_repaint_after(double) override {}
};

// The application without a window or audio, with the demo or the file opened (jobs waited for).
std::unique_ptr<App> open_app(const std::string& project, std::string& error) {
  AppPorts ports;
  ports.window = std::make_shared<QuietWindow>();
  AppStartup startup;
  startup.settings = SettingsStore::kept_in_memory(std::nullopt);
  auto app = App::create(std::move(ports), std::move(startup));
  run_frame(*app, {});
  // The word demo is reserved here; a file of that name has to be passed with a folder, as in
  // ./demo.
  UiAction open = project == "demo" ? UiAction{ui_action::OpenDemo{}} : UiAction{ui_action::OpenPath{project}};
  app->dispatch_ui_actions({open});
  // The wait is bounded at ten minutes on the steady clock, which a change of the system time does
  // not move.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(10);
  while (app->jobs().running() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // No window drives the app here, so the wait has to run the frames itself; the sleep before it
    // keeps the loop from spinning.
    run_frame(*app, {});
  }
  // The jobs can stop after the loop's last frame and before its next check, so one more frame
  // runs before the error text is read.
  run_frame(*app, {});
  // error is written only on failure. The app is returned either way, so callers must test the
  // string and start with it empty.
  if (app->error_text()) error = *app->error_text();
  return app;
}

void select_first(App& app, std::size_t count) {
  if (!app.document().project().score) return;
  for (const auto& e : app.document().project().score->events) {
    // The size of the selection is the counter, so hits already selected use up part of count. A
    // count of 0 adds nothing, and a count above the number of events selects them all.
    if (app.ui_state().selection.size() >= count) break;
    app.ui_state().selection.insert(e.id);
  }
}

// Draws the view over a filled background in the theme asked for; returns its actions.
ActionList draw(Ui& root, const Options& o, App& app) {
  const Theme theme = theme::apply_key_to_ui(
      make_theme_key(KitAccent::Orange, o.dark ? wenlo_kit::ThemePreference::Dark : wenlo_kit::ThemePreference::Light, false, false), root);
  // Filled before the view draws, since later shapes cover earlier ones.
  root.painter().rect_filled(root.max_rect(), {}, theme.bg);
  ActionList actions;
  // Built anew for each frame, so what the last frame's actions changed in the app can show in
  // this one.
  const ViewModel model = app.view_model({});
  // The view gets the app's own UI state by reference and may change it while drawing; the actions
  // it returns take effect only if the caller dispatches them.
  o.view->draw(root, model, app.ui_state(), actions);
  return actions;
}

int view_shot(std::span<const std::string> args) {
  // Tested before parse, because the update dialog is not in the view table and takes options that
  // parse would refuse.
  if (tolvane_dev::wants_update_dialog(args)) return tolvane_dev::update_dialog_shot(args);
  Options o;
  if (auto bad = parse(args, o, true)) return fail("view-shot: " + *bad);
  std::string error;
  auto app = open_app(o.project, error);
  if (!error.empty()) return fail("view-shot: " + error, 1);
  select_first(*app, o.select);
  app->settings().set_paper_style(o.paper);
  app->ui_state().score_zoom = o.zoom;
  WindowOptions window;
  window.title = "Tolvane view";
  window.width = static_cast<int>(o.region().x);
  window.height = static_cast<int>(o.region().y);
  window.scripted_clock = true;
  // The theme comes from --theme, which draw applies on each frame, so the desktop's own setting
  // must not decide it.
  window.watch_desktop_theme = false;
  auto host = WindowHost::open(window);
  if (!host) return fail("view-shot: " + to_string(host.error()), 1);
  // Glyphs and the music font are added before the first frame, so all the frames below are drawn
  // with them.
  fonts::add_catalog_glyphs((*host)->ctx(), tolvane_app_ui::app_catalog(CatalogLanguage::English));
  fonts::add_catalog_glyphs((*host)->ctx(), tolvane_views::symbol_glyphs());
  register_score_music_font((*host)->ctx());
  (*host)->capture_frames(true);
  // The same view is drawn four times before the screenshot is taken. The actions draw returns are
  // dropped, so nothing the view asks for is carried out between the frames.
  for (int i = 0; i < 4; ++i) {
    (*host)->run_frame([&](Ui& ui) { draw(ui, o, *app); }, false);
  }
  if (auto written = (*host)->screenshot(o.out); !written) return fail("view-shot: " + to_string(written.error()), 1);
  // Width and height are taken from the host's pixels, not from the region asked for.
  std::cout << json{{"view", o.view->name},
                    {"project", o.project},
                    {"screenshot", o.out},
                    {"width", (*host)->last_pixels().width},
                    {"height", (*host)->last_pixels().height}}
                   .dump(2)
            << "\n";
  app->on_exit();
  return 0;
}

// at and get throw a json exception on a short array or a value that is not a number; view_trace
// catches it and reports a bad step.
Vec2 point(const json& v) { return {v.at(0).get<float>(), v.at(1).get<float>()}; }

PointerButton button_of(const json& step) {
  const std::string b = step.value("button", std::string("primary"));
  // Any other name, and a step without "button", means the primary button.
  return b == "secondary" ? PointerButton::Secondary : b == "middle" ? PointerButton::Middle : PointerButton::Primary;
}

Modifiers modifiers_of(const json& step) {
  Modifiers m;
  for (const auto& k : step.value("mods", json::array())) {
    const std::string s = k.get<std::string>();
    m.alt |= s == "alt";
    m.shift |= s == "shift";
    // ctrl sets the command flag as well, so a shortcut that tests either one responds. Names
    // other than alt, shift and ctrl are ignored.
    if (s == "ctrl") m.ctrl = m.command = true;
  }
  return m;
}

// A step: {"move": [x, y]}, {"press": [x, y]}, {"release": [x, y]}, {"click": [x, y]} (with
// optional "button" and "mods"), {"wheel": [dx, dy], "mods": [...]}, {"key": "ArrowRight"}, or
// {"frames": n}; every step but "frames" is followed by one frame.
int view_trace(std::span<const std::string> args) {
  Options o;
  if (auto bad = parse(args, o, false)) return fail("view-trace: " + *bad);
  if (o.script.empty()) return fail("view-trace: --script is missing");
  std::ifstream in(o.script, std::ios::binary);
  if (!in) return fail("view-trace: cannot read " + o.script);
  // With exceptions off, malformed JSON gives a discarded value, which is not an array either, so
  // the next test covers both cases.
  const json script = json::parse(in, nullptr, false);
  if (!script.is_array()) return fail("view-trace: a script is an array of steps");
  std::string error;
  auto app = open_app(o.project, error);
  if (!error.empty()) return fail("view-trace: " + error, 1);
  select_first(*app, o.select);
  app->settings().set_paper_style(o.paper);
  app->ui_state().score_zoom = o.zoom;

  Context ctx;
  // Switched on before the first frame, since each frame's output line lists the records.
  ctx.access().listen(true);
  Recorder recorder;
  ctx.set_recorder(&recorder);
  double time = 0.0;
  const Rect screen = Rect::from_min_size({}, o.region());
  // Input collects here between frames; run takes all of it at once.
  RawInput pending;
  std::uint64_t frame_index = 0;
  const auto run = [&] {
    // Time moves by a fixed sixtieth of a second per frame and not by the real clock, so frame 60
    // is at about 1.0 second however fast the machine is.
    time += 1.0 / 60.0;
    // The exchange leaves pending empty, so each event is delivered to one frame only and
    // modifiers do not carry over.
    RawInput raw = std::exchange(pending, RawInput{});
    raw.time = time;
    raw.screen_rect = screen;
    // Cleared first, so that "paints" counts this frame alone.
    recorder.clear();
    ActionList actions;
    ctx.run_frame(std::move(raw), [&](Ui& ui) { actions = draw(ui, o, *app); });
    json names = json::array();
    for (const auto& a : actions) names.push_back(std::string(action_name(a)));
    json access = json::array();
    for (const auto& r : ctx.access().records()) {
      json record{{"role", std::string(role_name(r.info.role))}};
      if (r.info.label) record["label"] = *r.info.label;
      if (r.info.value) record["value"] = *r.info.value;
      access.push_back(std::move(record));
    }
    std::cout << json{{"frame", ++frame_index}, {"actions", names}, {"paints", recorder.size()}, {"access", access}}.dump()
              << std::endl;
    // Dispatched after the line is printed, so the effect of an action can be seen from the next
    // frame on. The names were copied above because the list is moved away here.
    app->dispatch_ui_actions(std::move(actions));
  };
  try {
    for (const json& step : script) {
      const Modifiers mods = modifiers_of(step);
      if (step.contains("frames")) {
        // A "frames" step does nothing else: other keys in it are skipped, and zero or a negative
        // number runs no frame.
        for (int i = 0, n = step["frames"].get<int>(); i < n; ++i) run();
        continue;
      }
      pending.modifiers = mods;
      if (step.contains("move")) pending.events.push_back(Event::pointer_moved(point(step["move"])));
      // A step may hold several keys; their events are queued in this fixed order, whatever the
      // order in the file, and all reach the same frame.
      for (const char* kind : {"press", "release", "click"}) {
        if (!step.contains(kind)) continue;
        const Vec2 p = point(step[kind]);
        const std::string k = kind;
        // The pointer is moved to the spot before the button event, so the view sees it there when
        // the button changes.
        pending.events.push_back(Event::pointer_moved(p));
        // A press queues only the button going down, a release only the button going up, and a
        // click both in one frame.
        if (k != "release") pending.events.push_back(Event::pointer_button(p, button_of(step), true, mods));
        if (k != "press") pending.events.push_back(Event::pointer_button(p, button_of(step), false, mods));
      }
      if (step.contains("wheel")) pending.events.push_back(Event::wheel(point(step["wheel"]), mods));
      if (step.contains("key")) {
        const auto key = key_from_name(step["key"].get<std::string>());
        // Ends the run with code 2; the lines of earlier frames are already printed.
        if (!key) return fail("view-trace: unknown key " + step["key"].dump());
        pending.events.push_back(Event::key_event(*key, true, mods));
        pending.events.push_back(Event::key_event(*key, false, mods));
      }
      run();
    }
  } catch (const json::exception& e) {
    return fail(std::string("view-trace: bad step: ") + e.what());
  }
  app->on_exit();
  return 0;
}

// The usage has two forms because view_shot hands the update dialog to a function with its own
// options.
const tolvane_dev::Registration view_shot_reg{
    "view-shot", "view-shot --view grid|waveform|inspector|mixer|score|workspace [--project demo|FILE] [--theme dark|light] [--paper ivory|theme] [--zoom PERMILLE] [--size WxH] [--select N] --out OUT.png\n"
    "  view-shot --view update-dialog --state idle|checking|up-to-date|available|downloading|downloaded|installing|ready|failed|incomplete [--theme dark|light] [--language TAG] --out OUT.png", &view_shot};
const tolvane_dev::Registration view_trace_reg{
    "view-trace", "view-trace --view grid|waveform|inspector|mixer|score|workspace [--project demo|FILE] [--theme dark|light] [--paper ivory|theme] [--zoom PERMILLE] [--size WxH] [--select N] --script STEPS.json", &view_trace};

}  // namespace
