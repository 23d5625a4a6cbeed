// app-script: the application object without a window, driven by a script of recorded actions.
// Real worker, no audio thread, file dialogs answered by the script; one JSON line per step.
#include <chrono>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include <unistd.h>

#include "command.hpp"
#include "json_core/write.hpp"
#include "layout_json.hpp"
#include "tolvane_app_core/project_accessors.hpp"
#include "tolvane_engine/layout/score_layout.hpp"
#include "tolvane_app_core/app.hpp"
#include "tolvane_app_core/frame_driver.hpp"
#include "tolvane_engine/project/project_document.hpp"

namespace {

using nlohmann::json;
using namespace tolvane_app_core;
namespace a = ui_action;

// Answers every dialog with the path the current step gave ("dialog"), and "replace file?" with
// its "replace" (no by default).
class ScriptDialogs final : public DialogPort {
 public:
  // Hands the path over and leaves none behind, so one answer serves one dialog. A second dialog
  // opened in the same step gets no path.
  std::optional<std::filesystem::path> choose_file(const FileDialogRequest&) override {
    return std::exchange(answer, std::nullopt);
  }
  bool confirm_replace(const std::filesystem::path&) override { return replace; }
  // Must be set before the frame that runs the action, because choose_file reads it while that
  // frame is being handled.
  std::optional<std::filesystem::path> answer;
  bool replace = false;
};

// Stands in for the real window with fixed answers: it never asks to close and no file is ever
// dropped on it. Repaint requests can be ignored because record and wait_job run the frames
// themselves.
class HeadlessWindow final : public WindowPort {
 public:
  bool close_requested() override { return false; }
  std::vector<DroppedFile> dropped_files() override { return {}; }
  void cancel_close() override {}
  void close() override { closed = true; }
  void set_title(const std::string&) override {}
  void apply_theme(ThemeKey) override {}
  void request_repaint() override {}
  void request_repaint_after(double) override {}
  bool closed = false;
};

// With "latin1": true, a step's paths are read as Latin-1: each character up to U+00FF is one
// byte, so a script can name a file whose name is not UTF-8.
std::string path_of(const json& step, const char* key) {
  // A missing key gives an empty path. A value that is not a string makes the json library throw.
  std::string text = step.value(key, std::string());
  if (!step.value("latin1", false)) return text;
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // UTF-8 writes U+0080 to U+00FF as two bytes led by C2 or C3. The lead's low two bits and the
    // second byte's low six make the one byte: for é, C3 A9 gives C0 | 29 = E9.
    if ((c == 0xC2 || c == 0xC3) && i + 1 < text.size()) {
      bytes.push_back(static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(text[++i]) & 0x3F)));
    } else {
      // ASCII passes unchanged, and characters above U+00FF keep all their UTF-8 bytes, since
      // neither their lead nor their continuation bytes are C2 or C3.
      bytes.push_back(static_cast<char>(c));
    }
  }
  return bytes;
}

// Reads a step's "ids": a list, or the word "selection" for what is selected at this moment. The
// selection is copied while the payload is filled, before the action runs, so it reflects the
// steps already done. A missing key gives an empty list, and other content throws and is reported
// as a bad payload.
HitIds ids_of(const json& step, const App& app) {
  const json& ids = step.value("ids", json::array());
  if (ids == "selection") return HitIds(app.ui_state().selection.begin(), app.ui_state().selection.end());
  return ids.get<HitIds>();
}

// The enum a step's byte names, or none when the byte is outside the enum's values.
template <class E>
std::optional<E> enum_of(std::uint8_t byte) {
  const auto value = static_cast<E>(byte);
  if (!is_valid(value)) return std::nullopt;
  return value;
}

// Fills an action's payload from the step's fields of the same names. A byte outside its enum
// leaves `rejected` set: the App refuses such an action, so the step records none.
struct Payload {
  // An object in every use here: app_script_command builds a Payload only for object steps, and
  // value() throws on anything else.
  const json& s;
  const App& app;
  // A reference, so that the const call operators can set it and the caller still sees it after
  // the temporary Payload is gone.
  bool& rejected;
  template <class T>
  T get(const char* key, T fallback) const { return s.value(key, fallback); }
  template <class E>
  E get_enum(const char* key, E fallback) const {
    // A missing key takes the fallback through the same check. For a refused byte the fallback
    // merely fills the field, as the rejected flag keeps the action from being recorded.
    const auto value = enum_of<E>(get(key, static_cast<std::uint8_t>(fallback)));
    if (!value) rejected = true;
    return value.value_or(fallback);
  }

  // std::visit picks the overload for the action held. An absent field takes the default written
  // in its overload, and one of the wrong type throws. The template at the end accepts actions
  // without an overload and ignores their fields, so a new action with a payload needs its own
  // overload here.
  void operator()(a::OpenAudio& x) const { x.drum_stem = get("drum_stem", false); }
  void operator()(a::OpenPath& x) const { x.path = path_of(s, "path"); }
  void operator()(a::Seek& x) const { x.position_ms = get("position_ms", std::uint64_t{0}); }
  void operator()(a::SetLoop& x) const {
    x.start_ms = get("start_ms", std::uint64_t{0});
    x.end_ms = get("end_ms", std::uint64_t{0});
  }
  void operator()(a::SetSpeed& x) const { x.speed = get("speed", 1.0); }
  void operator()(a::ApplyMixPreset& x) const { x.preset = get("preset", std::uint8_t{0}); }
  void operator()(a::SetMetronomeVolume& x) const { x.volume = get("volume", 0.0f); }
  void operator()(a::Audition& x) const {
    x.velocity = get("velocity", std::uint8_t{100});
    x.piece = get_enum("piece", a::Piece::Kick);
    x.articulation = get_enum("articulation", a::Articulation::Normal);
  }
  void operator()(a::SetMasterVolume& x) const { x.volume = get("volume", 1.0f); }
  void operator()(a::SetStemVolume& x) const {
    x.volume = get("volume", 1.0f);
    x.stem_id = get("stem_id", std::string());
  }
  void operator()(a::ToggleStemMute& x) const { x.stem_id = get("stem_id", std::string()); }
  void operator()(a::ToggleStemSolo& x) const { x.stem_id = get("stem_id", std::string()); }
  void operator()(a::SetSynthVolume& x) const { x.volume = get("volume", 1.0f); }
  void operator()(a::SetAutoSeparate& x) const { x.on = get("on", true); }
  void operator()(a::SetSensitivity& x) const { x.value = get("value", 0.62f); }
  void operator()(a::SetGrid& x) const { x.grid = get_enum("grid", QuantizeGrid::Sixteenth); }
  void operator()(a::SetQuantizeStrength& x) const { x.value = get("value", 0.85f); }
  void operator()(a::AddHit& x) const {
    x.velocity = get("velocity", std::uint8_t{100});
    x.piece = get_enum("piece", a::Piece::Snare);
    x.articulation = get_enum("articulation", a::Articulation::Normal);
    x.time_ms = get("time_ms", std::uint64_t{0});
  }
  void operator()(a::DeleteHits& x) const { x.ids = ids_of(s, app); }
  void operator()(a::MoveHits& x) const {
    // The App skips a move to a piece outside the table and carries out the others.
    for (const auto& m : s.value("moves", json::array())) {
      // Uses enum_of directly instead of get_enum, so a bad piece drops this one move and leaves
      // rejected clear. Of three moves whose second has a bad piece, the first and third are
      // recorded.
      if (auto piece = enum_of<a::Piece>(m.value("piece", std::uint8_t{0})))
        x.moves.push_back(HitMove{m.value("id", std::string()), m.value("time_ms", std::uint64_t{0}), *piece});
    }
  }
  void operator()(a::SetHitPiece& x) const {
    x.piece = get_enum("piece", a::Piece::Kick);
    x.ids = ids_of(s, app);
  }
  void operator()(a::SetHitArticulation& x) const {
    x.articulation = get_enum("articulation", a::Articulation::Normal);
    x.ids = ids_of(s, app);
  }
  void operator()(a::SetHitVelocity& x) const {
    x.velocity = get("velocity", std::uint8_t{100});
    x.ids = ids_of(s, app);
    x.gesture = get("gesture", std::uint64_t{0});
  }
  void operator()(a::NudgeHits& x) const {
    x.delta_ms = get("delta_ms", std::int64_t{0});
    x.ids = ids_of(s, app);
  }
  void operator()(a::ShiftHitsAcrossPieces& x) const {
    x.steps = get("steps", std::int32_t{0});
    x.ids = ids_of(s, app);
  }
  void operator()(a::ClearBar& x) const { x.measure = get("measure", std::uint64_t{0}); }
  void operator()(a::DuplicateHits& x) const { x.ids = ids_of(s, app); }
  void operator()(a::CopyHits& x) const { x.ids = ids_of(s, app); }
  void operator()(a::SetTempoAndMeter& x) const {
    x.bpm = get("bpm", 120.0f);
    x.numerator = get("numerator", std::uint8_t{4});
    x.denominator = get("denominator", std::uint8_t{4});
    // Set only when the step names it, which keeps "not given" apart from a bar 1 at 0 ms.
    if (s.contains("bar_one_ms")) x.bar_one_ms = get("bar_one_ms", std::uint64_t{0});
  }
  void operator()(a::SetThemePreference& x) const { x.theme = get_enum("theme", ThemePreference::Dark); }
  void operator()(a::SetAccent& x) const { x.accent = get_enum("accent", SettingsAccent::Orange); }
  void operator()(a::SetLanguage& x) const { x.language = get("language", std::uint8_t{0}); }
  void operator()(a::SetPaperStyle& x) const { x.style = get_enum("style", PaperStyle::MatchTheme); }
  void operator()(a::DismissToast& x) const { x.toast_id = get("toast_id", std::uint64_t{0}); }
  template <class T>
  void operator()(T&) const {}
};

// The JSON line printed after a step. Values that may be absent become null, so each line has the
// same keys. Call it after the frames of record or wait_job, because the title and the toasts are
// those the last frame left.
json state_line(const App& app, const std::string& step) {
  json toasts = json::array();
  for (const auto& t : app.ui_state().toasts) toasts.push_back(t.text);
  const auto& score = app.document().project().score;
  // The json library reads a braced list of pairs that each start with a string as an object, so
  // every entry here must stay a key and a value.
  return {{"step", step},
          {"title", app.ui_frame().title()},
          {"status", app.status_line()},
          {"toasts", toasts},
          {"error", app.error_text() ? json(*app.error_text()) : json(nullptr)},
          {"fullMixNotice", app.document().full_mix_notice() ? json(*app.document().full_mix_notice()) : json(nullptr)},
          {"dirty", app.document().dirty()},
          {"barOneMs", score ? json(score->bar_one_ms) : json(nullptr)},
          {"modal", static_cast<std::uint8_t>(app.ui_state().modal)},
          {"recents", app.settings().values().recent_files}};
}

// One frame of two passes whose first pass records the action (if any), then the frame that
// shows its effects (the title follows in the frame logic).
void record(App& app, std::optional<UiAction> action) {
  std::optional<UiAction> pending = std::move(action);
  run_frame(app, [&](const ViewModel&, UiState&, ActionList& out) {
    // The callback runs once per pass, so the action is moved out on the first and pending is
    // emptied. Otherwise the second pass would record it again. With no action both frames still
    // run.
    if (pending) out.push_back(std::move(*std::exchange(pending, std::nullopt)));
    return false;
  });
  run_frame(app, {});
}

// Runs frames until no job is running, and returns false if the time is up first, with the job
// still going. The limit is looked at between frames, so the wait can overrun it by a sleep and a
// frame. With no job running it runs one frame and returns true at once.
bool wait_job(App& app, double timeout_s) {
  // The seconds stay a double, so a limit such as 0.5 is not cut to 0. The steady clock keeps
  // changes of the system time out of the wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_s);
  while (app.jobs().running()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    run_frame(app, {});
  }
  // One more frame after the job has ended, so the state read next includes what its end changed.
  run_frame(app, {});
  return true;
}

// The open document as a save would write it, without the waveform.
json document_line(const App& app) {
  // The false makes a parse error give a discarded value instead of an exception, and such a value
  // fails the is_object test below.
  json document = json::parse(tolvane_engine::write_project_document(app.snapshot_project()), nullptr, false);
  if (document.is_object()) {
    json& session = document["project"]["session"];
    session.erase("waveform");
    session.erase("waveformLevels");
  }
  return {{"step", "dump"}, {"document", std::move(document)}, {"undo", app.document().history().can_undo()},
          {"redo", app.document().history().can_redo()}};
}

// Errors go to stdout as a JSON line, because a caller reads the step lines there. The code is 2
// for a bad script or command line and 1 for a job that outlasted its limit.
int fail(const std::string& text, int code) {
  std::cout << json{{"error", text}}.dump() << "\n";
  return code;
}

// Reads the whole script, starts an App on the scripted ports and then carries out the steps in
// order on this thread. The first step that fails ends the run, and the lines already printed for
// earlier steps stand.
int app_script_command(std::span<const std::string> args) {
  if (args.size() != 1) return fail("usage: tolvane-dev app-script FILE.json", 2);
  std::ifstream in(args[0]);
  if (!in) return fail("cannot read " + args[0], 2);
  const json script = json::parse(in, nullptr, false);
  // The object test comes first because value() throws on anything else, which includes the
  // discarded result of text that is not JSON. A missing "steps" reads as null and is refused too.
  if (!script.is_object() || !script.value("steps", json()).is_array())
    return fail("a script is an object with a \"steps\" array", 2);

  // Kept here as well as in the ports, since the ports are moved into the App while the loop below
  // still sets an answer for each step.
  auto dialogs = std::make_shared<ScriptDialogs>();
  auto window = std::make_shared<HeadlessWindow>();
  AppPorts ports;
  ports.dialogs = dialogs;
  ports.window = window;
  AppStartup startup;
  if (script.contains("settings")) startup.settings = SettingsStore(script["settings"].get<std::string>());
  auto app = App::create(std::move(ports), std::move(startup));
  // A first frame before any step, so the first action meets an App that has already run once.
  run_frame(*app, {});

  for (const json& step : script["steps"]) {
    // A bare string is short for an object holding just "action", and its action keeps the payload
    // that action_from_name gave it.
    const std::string name = step.is_string() ? step.get<std::string>() : step.value("action", std::string());
    if (name == "wait-job" || (step.is_object() && step.contains("wait-job"))) {
      const double timeout = step.is_object() ? step.value("timeout_s", 600.0) : 600.0;
      const bool done = wait_job(*app, timeout);
      // Printed before the timeout is reported, so the caller sees the state the job was stuck in.
      // endl flushes each line, which lets a program reading through a pipe follow the steps as
      // they happen.
      std::cout << state_line(*app, "wait-job").dump() << std::endl;
      if (!done) return fail("the job did not end within " + std::to_string(timeout) + " s", 1);
      continue;
    }
    // Runs no frame and prints no line, so the App does not see the changed files until a later
    // step.
    if (step.is_object() && step.contains("sleep_ms")) {
      // Time for a caller to change files under the App between two steps.
      std::this_thread::sleep_for(std::chrono::milliseconds(step["sleep_ms"].get<std::int64_t>()));
      continue;
    }
    if (name == "dump") {
      std::cout << document_line(*app).dump() << std::endl;
      continue;
    }
    auto action = action_from_name(name);
    if (!action) return fail("unknown action " + name, 2);
    // Cleared for each step, so an answer that an earlier step gave and no dialog used cannot
    // reach this step's dialog.
    dialogs->answer.reset();
    dialogs->replace = false;
    bool rejected = false;
    if (step.is_object()) {
      if (step.contains("dialog") && !step["dialog"].is_null()) dialogs->answer = path_of(step, "dialog");
      dialogs->replace = step.value("replace", false);
      try {
        std::visit(Payload{step, *app, rejected}, *action);
      } catch (const json::exception& error) {
        return fail("bad payload of " + name + ": " + error.what(), 2);
      }
    }
    // A rejected step still runs its frames and prints its line, so output lines stay matched to
    // steps.
    if (rejected) action.reset();
    record(*app, std::move(action));
    std::cout << state_line(*app, name).dump() << std::endl;
  }
  app->on_exit();
  return 0;
}

// The layout of the score that opening FILE in the window gives (an audio file is transcribed with
// the default options; with --stem it is opened as a drum stem, as Open Drum Stem does), as
// layout-demo prints it. The settings live in a scratch folder.
int layout_command(std::span<const std::string> args) {
  // The flag is accepted only after the file: "--stem FILE" leaves this false with two arguments
  // and gets the usage text.
  const bool stem = args.size() == 2 && args[1] == "--stem";
  if (args.size() != 1 && !stem) {
    std::cerr << "usage: tolvane-dev layout FILE [--stem]\n";
    return 2;
  }
  // The process id keeps runs at the same time from sharing a settings folder.
  const auto scratch = std::filesystem::temp_directory_path() / ("tolvane-dev-layout-" + std::to_string(::getpid()));
  std::filesystem::create_directories(scratch);
  // Stays 1 on every path but the one that printed a layout.
  int code = 1;
  {
    // This block ends the App and its settings store before the scratch folder is removed below.
    AppPorts ports;
    auto dialogs = std::make_shared<ScriptDialogs>();
    dialogs->answer = std::filesystem::path(args[0]);
    ports.dialogs = dialogs;
    ports.window = std::make_shared<HeadlessWindow>();
    AppStartup startup;
    startup.settings = SettingsStore(scratch / "settings.json");
    auto app = App::create(std::move(ports), std::move(startup));
    run_frame(*app, {});
    // OpenAudio carries no path, so the file reaches the App through the dialog answer set above,
    // while OpenPath carries it itself.
    if (stem) record(*app, a::OpenAudio{true});
    else record(*app, a::OpenPath{args[0]});
    if (!wait_job(*app, 3600.0)) {
      std::cerr << "tolvane-dev: opening " << args[0] << " did not end\n";
    } else if (!app->document().project().score) {
      std::cerr << "tolvane-dev: " << app->error_text().value_or("opening " + args[0] + " gave no score") << "\n";
    } else {
      tolvane_engine::ScoreLayoutMetrics metrics;
      // Takes the grid from the document's own analysis options, so the layout follows the grid
      // the score was made with and not the default of the metrics.
      metrics.grid_index =
          static_cast<std::uint8_t>(grid_table_index(grid_index(app->document().project().analysis_options)));
      std::cout << json_core::write_pretty(tolvane_dev::layout_json(tolvane_engine::layout_score(*app->document().project().score, metrics)))
                << "\n";
      code = std::cout ? 0 : 1;
    }
  }
  std::error_code ignored;
  // The error_code form does not throw, and a folder that cannot be removed does not change the
  // exit code.
  std::filesystem::remove_all(scratch, ignored);
  return code;
}

const tolvane_dev::Registration app_script_reg{"app-script", "app-script FILE.json", &app_script_command};
const tolvane_dev::Registration layout_reg{"layout", "layout FILE [--stem]", &layout_command};

}  // namespace
