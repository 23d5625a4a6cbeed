// kit-gallery [--page NAME] [--script FILE] [--screenshot OUT.png | DIR] [--headless] [page options]:
// the kit's gallery pages in a window (or headless, printing the frame's records); kit-icon CODE
// [--size S]: the paint records of one icon.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "command.hpp"
#include "gallery.hpp"
#include "script_steps.hpp"
#include "json_core/parse.hpp"
#include "json_core/write.hpp"
#include "wenlo_kit/host/window_host.hpp"
#include "wenlo_kit/icons/icon_painter.hpp"

namespace tolvane_dev {
// Draws gallery pages and single icons for inspection, as pictures, as live windows or as JSON
// records. Pages come from a shared list, and their options go into a shared map that kit_gallery
// must fill before the first draw, because pages look them up through gallery_option. A script
// becomes a list of states, and each is run by a Driver that hides whether frames go to a real
// window or to a recorder. Results are gathered and printed as one JSON document at the end, while
// errors go to stderr. The icon command needs no driver: it paints once into a recorder and prints
// the shapes.
std::vector<GalleryPageInfo>& gallery_pages() {
  // Built on the first call, so code that adds pages during static initialization finds the list
  // ready in whatever order the objects are set up.
  static std::vector<GalleryPageInfo> pages;
  return pages;
}
// Option values by name with their dashes, as in "--state", for the whole process. A flag that was
// given holds "1". gallery_states changes "--state" here between pictures.
std::map<std::string, std::string>& gallery_option_values() {
  static std::map<std::string, std::string> values;
  return values;
}
// Uses find and not operator[], so asking for an option that was not given returns nothing and
// adds no empty entry. The value is a copy and stays good when the map changes.
std::optional<std::string> gallery_option(std::string_view name) {
  const auto& values = gallery_option_values();
  auto it = values.find(std::string(name));
  if (it == values.end()) return std::nullopt;
  return it->second;
}
}  // namespace tolvane_dev

namespace {

using json_core::Value;
using tolvane_dev::parse_steps;
using tolvane_dev::read_point;
using tolvane_dev::Step;
using namespace wenlo_kit;

// Shared by the window and the headless frame, so the points in a script mean the same place in
// both.
constexpr float kGalleryWidth = 1280.0f;
constexpr float kGalleryHeight = 800.0f;

int fail(const std::string& text) {
  std::cerr << "tolvane-dev: " << text << "\n";
  return 1;
}

// A named state of a states file: its page (the running page when absent), its steps and the
// points whose pixel colours the screenshot report gives.
struct State {
  std::string name;
  std::optional<std::string> page;
  std::vector<Step> steps;
  std::vector<Vec2> probes;
};

// The name becomes a file name in the screenshot folder, so separators and dots are refused: "a/b"
// and ".." fail, "hover_2" passes. The limit is 64 characters, and an empty name fails.
bool safe_state_name(const std::string& name) {
  return !name.empty() && name.size() <= 64 && std::all_of(name.begin(), name.end(), [](char c) {
    // isalnum is undefined for negative values, which a plain char can hold for bytes above 127.
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_';
  });
}

// A list of steps (one unnamed state), or {"states": [{"name", "page"?, "steps", "probes"?}]}.
bool parse_script(const std::string& text, std::vector<State>& states, bool& named, std::string& error) {
  // On a false return error says why, and states may already hold the entries before the bad one,
  // so the caller must drop them.
  auto parsed = json_core::parse(text);
  if (!parsed) {
    error = parsed.error().to_string();
    return false;
  }
  // The top-level type alone decides the form: an object is a states file, and anything else goes
  // to parse_steps as a list.
  named = parsed->is_object();
  if (!named) {
    // Gives exactly one state for the unnamed form. The callers rely on that when they take
    // front().
    states.push_back({});
    return parse_steps(*parsed, states.back().steps, error);
  }
  const Value* list = parsed->find("states");
  if (list == nullptr || !list->is_array()) {
    error = "a states file holds a list \"states\"";
    return false;
  }
  for (const Value& v : list->as_array()) {
    State st;
    const Value* name = v.is_object() ? v.find("name") : nullptr;
    if (name == nullptr || !name->is_string() || !safe_state_name(name->as_string())) {
      error = "each state has a name of letters, digits, '-' and '_'";
      return false;
    }
    st.name = name->as_string();
    // A page that is not a string is treated like an absent one.
    if (const Value* page = v.find("page"); page != nullptr && page->is_string()) st.page = page->as_string();
    const Value* steps = v.find("steps");
    if (steps == nullptr || !parse_steps(*steps, st.steps, error)) {
      // When steps is null, parse_steps was not called and error holds nothing of use, hence the
      // separate text.
      error = "state " + st.name + ": " + (steps == nullptr ? "no steps" : error);
      return false;
    }
    if (const Value* probes = v.find("probes"); probes != nullptr && probes->is_array()) {
      for (const Value& p : probes->as_array()) {
        Vec2 at;
        if (!read_point(p, at)) {
          error = "state " + st.name + ": a probe is a point [x, y]";
          return false;
        }
        st.probes.push_back(at);
      }
    }
    states.push_back(std::move(st));
  }
  return true;
}

// Runs frames headless or in the window, the same script either way.
class Driver {
public:
  virtual ~Driver() = default;
  // Events wait here until the next frame, which receives all of them together.
  virtual void queue(Event e) = 0;
  virtual void advance(double seconds) = 0;
  // The reference is to the driver's latest output, so read it before running another frame.
  virtual const FrameOutput& frame(const Context::UiFn& ui) = 0;
  // Input and Advance steps only prepare the next frame, and Frames steps run them. An Input, an
  // Advance and then 3 Frames make 5 frames with the two at the end, and the first of those sees
  // both the event and the moved clock.
  void run(const std::vector<Step>& steps, const Context::UiFn& ui) {
    for (const Step& s : steps) {
      switch (s.kind) {
        case Step::Kind::Input: queue(s.event); break;
        case Step::Kind::Advance: advance(s.seconds); break;
        case Step::Kind::Frames:
          for (int i = 0; i < s.frames; ++i) frame(ui);
          break;
      }
    }
    // New areas measure themselves in their first frame; the picture is the frame after.
    frame(ui);
    frame(ui);
  }
};

// Runs the kit without a window: the context paints into a Recorder, and report turns the last
// frame's records into JSON.
class HeadlessDriver : public Driver {
public:
  HeadlessDriver() {
    ctx_.set_recorder(&recorder_);
    // Turned on before the first frame, because report lists the access records the context has
    // gathered.
    ctx_.access().listen(true);
  }
  void queue(Event e) override { pending_.events.push_back(std::move(e)); }
  void advance(double seconds) override { time_ += seconds; }
  const FrameOutput& frame(const Context::UiFn& ui) override {
    // Time moves by a fixed sixtieth of a second per frame and never by the real clock, so a
    // script gives the same times on every run. Two frames and an advance of 1.0 end at about
    // 1.033 s.
    time_ += 1.0 / 60.0;
    // Taking the pending input leaves an empty one behind, so each event is delivered in one frame
    // only.
    RawInput raw = std::exchange(pending_, {});
    raw.time = time_;
    raw.screen_rect = Rect::from_min_size({}, {kGalleryWidth, kGalleryHeight});
    // Without this the records of earlier frames would be counted in the report as well.
    recorder_.clear();
    out_ = ctx_.run_frame(std::move(raw), ui);
    ++frames_;
    return out_;
  }
  Value report(std::string_view page) const {
    Value shapes = Value::object();
    // Indexed by the shape variant's index(), so the names must keep the order of its
    // alternatives. Adding an alternative means extending both arrays and the loop below.
    const char* names[] = {"empty", "path", "circle", "rect", "line", "mesh", "text"};
    std::size_t counts[7] = {};
    for (const auto& r : recorder_.records()) ++counts[r.shape.index()];
    // Starts at 1 to leave out empty shapes, though "paints" below still counts them: 10 records
    // with 2 empty ones give paints 10 and shape counts that add up to 8.
    for (int i = 1; i < 7; ++i) shapes.push(names[i], Value::u64(counts[i]));
    Value access = Value::array();
    for (const auto& a : ctx_.access().records()) {
      Value o = Value::object();
      o.push("role", Value::string(std::string(role_name(a.info.role))));
      o.push("enabled", Value::boolean(a.info.enabled));
      // Optional fields are left out when unset, unlike "focused" below, which is then null.
      if (a.info.selected) o.push("selected", Value::boolean(*a.info.selected));
      if (a.info.label) o.push("label", Value::string(*a.info.label));
      if (a.info.value) o.push("value", Value::f64(*a.info.value));
      access.push(std::move(o));
    }
    Value v = Value::object();
    v.push("page", Value::string(std::string(page)));
    v.push("frames", Value::u64(frames_));
    v.push("passes", Value::u64(static_cast<std::uint64_t>(out_.passes)));
    v.push("repaint", Value::boolean(out_.repaint));
    v.push("paints", Value::u64(recorder_.size()));
    v.push("shapes", std::move(shapes));
    v.push("access", std::move(access));
    const auto focused = ctx_.focus().focused();
    v.push("focused", focused ? Value::u64(focused->value()) : Value::null());
    return v;
  }

private:
  Context ctx_;
  Recorder recorder_;
  RawInput pending_;
  double time_ = 0.0;
  std::uint64_t frames_ = 0;
  // Kept as a member because frame returns a reference to it and report reads its passes and
  // repaint flag later.
  FrameOutput out_;
};

// Passes the same calls to a real window. It only borrows the host, which must outlive it.
class WindowDriver : public Driver {
public:
  explicit WindowDriver(WindowHost& host) : host_(host) {}
  void queue(Event e) override { host_.inject(std::move(e)); }
  void advance(double seconds) override { host_.advance(seconds); }
  const FrameOutput& frame(const Context::UiFn& ui) override {
    host_.run_frame(ui, false);
    return host_.last_output();
  }

private:
  WindowHost& host_;
};

// --out DIR: one picture per choice of the page's --state option, each from a window of its own,
// named <page>-<state>-<theme>.png.
int gallery_states(const tolvane_dev::GalleryPageInfo& page, const std::vector<Step>& steps, const std::string& dir) {
  const tolvane_dev::GalleryOption* states = nullptr;
  for (const auto& o : page.options) {
    if (o.name == "--state") states = &o;
  }
  if (states == nullptr || states->choices.empty()) {
    return fail("kit-gallery: page " + std::string(page.name) + " has no --state choices for --out");
  }
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return fail("kit-gallery: cannot make " + dir + ": " + ec.message());
  auto& values = tolvane_dev::gallery_option_values();
  const std::string theme = tolvane_dev::gallery_option("--theme").value_or("dark");
  Value shots = Value::array();
  for (std::string_view state : states->choices) {
    // Written to the shared map because the page looks its options up while drawing. It replaces
    // any --state given on the command line.
    values["--state"] = std::string(state);
    WindowOptions options;
    options.title = "Tolvane kit gallery";
    options.width = static_cast<int>(kGalleryWidth);
    options.height = static_cast<int>(kGalleryHeight);
    options.scripted_clock = true;
    // Opened inside the loop, so the window closes at the end of each round and no state inherits
    // focus or motion from the one before.
    auto host = WindowHost::open(options);
    if (!host) return fail("kit-gallery: " + to_string(host.error()));
    (*host)->capture_frames(true);
    WindowDriver driver(**host);
    const auto ui = [&page](Ui& root) { page.draw(root); };
    // Entrances and smoothed values settle before the picture.
    std::vector<Step> settled = steps;
    // After the script come 2 frames, a jump of 1 second and 2 more frames, then the 2 that run
    // adds. The frames before the jump let motion begin, so that the jump can carry it to its end.
    settled.push_back({Step::Kind::Frames, {}, 2});
    settled.push_back({Step::Kind::Advance, {}, 0, 1.0});
    settled.push_back({Step::Kind::Frames, {}, 2});
    driver.run(settled, ui);
    // Page "icons", state "hover" and no --theme give icons-hover-dark.png in the folder.
    const std::string path = (std::filesystem::path(dir) /
                              (std::string(page.name) + "-" + std::string(state) + "-" + theme + ".png")).string();
    if (auto written = (*host)->screenshot(path); !written) return fail("kit-gallery: " + to_string(written.error()));
    Value v = Value::object();
    v.push("state", Value::string(std::string(state)));
    v.push("screenshot", Value::string(path));
    v.push("width", Value::u64(static_cast<std::uint64_t>((*host)->last_pixels().width)));
    v.push("height", Value::u64(static_cast<std::uint64_t>((*host)->last_pixels().height)));
    shots.push(std::move(v));
  }
  Value v = Value::object();
  v.push("page", Value::string(std::string(page.name)));
  v.push("theme", Value::string(theme));
  v.push("screenshots", std::move(shots));
  std::cout << json_core::write_pretty(v) << "\n";
  return 0;
}

// Works in stages: sort the arguments, find the page, check its options, load the script, then
// take one of four ways: a picture per --state choice, headless reports, a live window, or
// scripted windows. Everything about the command line is checked before the first window opens.
int kit_gallery(std::span<const std::string> args) {
  std::string page_name = "icons", script_path, screenshot, out_dir;
  bool headless = false;
  std::vector<std::string> page_args;  // left for the page's own options
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Only the first argument can name the page without --page, and a later --page replaces it.
    if (i == 0 && !a.empty() && a[0] != '-') {
      page_name = a;  // kit-gallery PAGE ...
    } else if (a == "--headless") {
      headless = true;
    } else if ((a == "--page" || a == "--script" || a == "--screenshot" || a == "--out") && i + 1 < args.size()) {
      (a == "--page" ? page_name : a == "--script" ? script_path : a == "--out" ? out_dir : screenshot) = args[++i];
    } else {
      // Kept aside because the page, and so its options, is not known until all arguments are
      // read. This lets options stand before --page. A --script or --page with no value also lands
      // here and is refused if the page has no such option.
      page_args.push_back(a);
    }
  }
  const tolvane_dev::GalleryPageInfo* page = nullptr;
  for (const auto& p : tolvane_dev::gallery_pages()) {
    if (p.name == page_name) page = &p;
  }
  if (page == nullptr) {
    std::string known;
    for (const auto& p : tolvane_dev::gallery_pages()) known += (known.empty() ? "" : ", ") + std::string(p.name);
    return fail("kit-gallery: no page " + page_name + " (pages: " + known + ")");
  }
  auto& values = tolvane_dev::gallery_option_values();
  for (std::size_t i = 0; i < page_args.size(); ++i) {
    const std::string& a = page_args[i];
    const tolvane_dev::GalleryOption* known = nullptr;
    for (const auto& o : page->options) {
      if (o.name == a) known = &o;
    }
    if (known == nullptr) return fail("kit-gallery: unknown argument " + a);
    if (!known->flag && i + 1 >= page_args.size()) return fail("kit-gallery: " + a + " needs a value");
    // A flag takes no argument and is stored as "1", while other options use up the next argument,
    // whatever it starts with.
    const std::string value = known->flag ? "1" : page_args[++i];
    // An option without choices takes any value.
    if (!known->choices.empty() &&
        std::find(known->choices.begin(), known->choices.end(), value) == known->choices.end()) {
      std::string list;
      for (auto c : known->choices) list += (list.empty() ? "" : "|") + std::string(c);
      return fail("kit-gallery: " + a + " takes " + list);
    }
    // An option given twice keeps its last value.
    values[a] = value;
  }
  std::vector<State> states;
  bool named = false;
  if (!script_path.empty()) {
    std::ifstream in(script_path, std::ios::binary);
    if (!in) return fail("kit-gallery: cannot read " + script_path);
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    if (!parse_script(text.str(), states, named, error)) return fail("kit-gallery: " + script_path + ": " + error);
    // A states file runs the states of the page asked for.
    std::erase_if(states, [&](const State& st) { return st.page && *st.page != page->name; });
  } else {
    // One state without steps, so the code below needs no case for a missing script and draws just
    // the two closing frames.
    states.push_back({});
  }
  if (!out_dir.empty()) {
    // With states files refused, exactly one state is left, which is why front() can be used
    // below.
    if (headless || !screenshot.empty() || named) {
      return fail("kit-gallery: --out takes neither --headless, --screenshot nor a states file");
    }
    return gallery_states(*page, states.front().steps, out_dir);
  }
  const auto ui = [page](Ui& root) { page->draw(root); };
  if (headless) {
    if (!screenshot.empty()) return fail("kit-gallery: --headless draws no pixels, so it takes no --screenshot");
    Value reports = Value::array();
    for (const State& st : states) {
      // A new driver for each state, so clock, focus and frame count start over.
      HeadlessDriver driver;
      driver.run(st.steps, ui);
      Value report = driver.report(page->name);
      if (named) report.push("state", Value::string(st.name));
      reports.push(std::move(report));
    }
    // A states file prints a list even for a single state, and a plain run prints the bare object.
    std::cout << json_core::write_pretty(named ? reports : reports.as_array().front()) << "\n";
    return 0;
  }
  WindowOptions options;
  options.title = "Tolvane kit gallery";
  options.width = static_cast<int>(kGalleryWidth);
  options.height = static_cast<int>(kGalleryHeight);
  // A script or a picture needs time that moves only as the steps say. The real clock is for a
  // window someone looks at.
  options.scripted_clock = !screenshot.empty() || !script_path.empty();
  if (screenshot.empty() && script_path.empty()) {
    auto host = WindowHost::open(options);
    if (!host) return fail("kit-gallery: " + to_string(host.error()));
    (*host)->run(ui);
    return 0;
  }
  // With a states file the screenshot names a folder: one PNG per state.
  if (named && !screenshot.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(screenshot, ec);
    if (ec) return fail("kit-gallery: cannot make " + screenshot + ": " + ec.message());
  }
  Value shots = Value::array();
  for (const State& st : states) {
    auto host = WindowHost::open(options);  // every state starts from a fresh window
    if (!host) return fail("kit-gallery: " + to_string(host.error()));
    (*host)->capture_frames(!screenshot.empty());
    WindowDriver driver(**host);
    driver.run(st.steps, ui);
    Value v = Value::object();
    v.push("page", Value::string(std::string(page->name)));
    if (named) v.push("state", Value::string(st.name));
    if (!screenshot.empty()) {
      const std::string path =
          named ? (std::filesystem::path(screenshot) / (st.name + ".png")).string() : screenshot;
      if (auto written = (*host)->screenshot(path); !written) return fail("kit-gallery: " + to_string(written.error()));
      const PngImage& px = (*host)->last_pixels();
      v.push("screenshot", Value::string(path));
      v.push("width", Value::u64(static_cast<std::uint64_t>(px.width)));
      v.push("height", Value::u64(static_cast<std::uint64_t>(px.height)));
      Value probes = Value::array();
      for (Vec2 at : st.probes) {
        // The cast drops the fraction, so a probe at 10.7 reads pixel column 10.
        const int x = static_cast<int>(at.x), y = static_cast<int>(at.y);
        Value probe = Value::object();
        Value point = Value::array();
        point.push(Value::f64(at.x));
        point.push(Value::f64(at.y));
        probe.push("at", std::move(point));
        Value rgba = Value::array();
        // A point outside the picture is still reported, with an empty "rgba", so probes keep the
        // order of the script.
        if (x >= 0 && y >= 0 && x < px.width && y < px.height) {
          // Pixels lie row by row, four bytes each: in a picture 1280 wide, (10, 2) starts at (2 *
          // 1280 + 10) * 4 = 10280. The casts come before the product so it is computed in size_t.
          const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(px.width) + static_cast<std::size_t>(x)) * 4;
          for (int c = 0; c < 4; ++c) rgba.push(Value::u64(px.rgba[i + static_cast<std::size_t>(c)]));
        }
        probe.push("rgba", std::move(rgba));
        probes.push(std::move(probe));
      }
      if (!st.probes.empty()) v.push("probes", std::move(probes));
    }
    shots.push(std::move(v));
  }
  std::cout << json_core::write_pretty(named ? shots : shots.as_array().front()) << "\n";
  return 0;
}

// Channels are written in the order red, green, blue, alpha.
Value color_json(Color32 c) {
  Value v = Value::array();
  for (auto ch : {c.r, c.g, c.b, c.a}) v.push(Value::u64(ch));
  return v;
}

Value point_json(Vec2 p) {
  Value v = Value::array();
  v.push(Value::f32(p.x));
  v.push(Value::f32(p.y));
  return v;
}

Value stroke_json(const Stroke& s) {
  Value v = Value::object();
  v.push("width", Value::f32(s.width));
  v.push("color", color_json(s.color));
  return v;
}

// Paths, circles and rectangles are written with their geometry and colours. Other shapes give
// just the kind "other", so the list keeps one entry per record.
Value shape_json(const Shape& shape) {
  Value v = Value::object();
  if (const auto* p = std::get_if<PathShape>(&shape)) {
    v.push("kind", Value::string("path"));
    Value pts = Value::array();
    for (auto pt : p->points) pts.push(point_json(pt));
    v.push("points", std::move(pts));
    v.push("closed", Value::boolean(p->closed));
    v.push("fill", color_json(p->fill));
    v.push("stroke", stroke_json(p->stroke));
  } else if (const auto* c = std::get_if<CircleShape>(&shape)) {
    v.push("kind", Value::string("circle"));
    v.push("center", point_json(c->center));
    v.push("radius", Value::f32(c->radius));
    v.push("fill", color_json(c->fill));
    v.push("stroke", stroke_json(c->stroke));
  } else if (const auto* r = std::get_if<RectShape>(&shape)) {
    v.push("kind", Value::string("rect"));
    v.push("min", point_json(r->rect.min));
    v.push("max", point_json(r->rect.max));
    Value radius = Value::array();
    // The order is top left, top right, bottom left, bottom right, which is not clockwise.
    for (auto x : {r->radius.nw, r->radius.ne, r->radius.sw, r->radius.se}) radius.push(Value::u64(x));
    v.push("cornerRadius", std::move(radius));
    v.push("fill", color_json(r->fill));
    v.push("stroke", stroke_json(r->stroke));
    v.push("strokeKind", Value::string(r->stroke_kind == StrokeKind::Inside   ? "inside"
                                       : r->stroke_kind == StrokeKind::Middle ? "middle"
                                                                              : "outside"));
  } else {
    v.push("kind", Value::string("other"));
  }
  return v;
}

int kit_icon(std::span<const std::string> args) {
  if (args.empty()) return fail("usage: kit-icon CODE [--size S]");
  float size = 20.0f;
  long code = -1;
  try {
    std::size_t used = 0;
    code = std::stol(args[0], &used);
    // For "12x" stol reads 2 of 3 characters, and the code falls back to -1, which the range test
    // below refuses.
    if (used != args[0].size()) code = -1;
    for (std::size_t i = 1; i < args.size(); ++i) {
      if (args[i] == "--size" && i + 1 < args.size()) {
        size = std::stof(args[++i], &used);
      } else {
        return fail("kit-icon: unknown argument " + args[i]);
      }
    }
  } catch (const std::exception&) {
    // stol and stof throw both for text that is no number and for one too large for the type.
    return fail("kit-icon: CODE and the size are numbers");
  }
  // Tested while still a long, because the cast to IconCode below checks nothing.
  if (code < 0 || code > 255) return fail("kit-icon: CODE is a number from 0 to 255");
  Recorder rec;
  // Given only a recorder, so painting leaves shapes to print and needs neither window nor frame.
  Painter painter(nullptr, &rec, nullptr, WidgetId::none(), Rect::everything());
  // The square starts at the origin, so the printed coordinates are relative to the icon's own
  // corner and scale with the size.
  paint_icon(static_cast<IconCode>(code), painter, Rect{{0, 0}, {size, size}}, Color32::white());
  Value records = Value::array();
  for (const auto& r : rec.records()) records.push(shape_json(r.shape));
  Value v = Value::object();
  v.push("code", Value::u64(static_cast<std::uint64_t>(code)));
  v.push("name", Value::string(std::string(icon_name(static_cast<IconCode>(code)))));
  v.push("size", Value::f32(size));
  v.push("records", std::move(records));
  std::cout << json_core::write_pretty(v) << "\n";
  return 0;
}

const tolvane_dev::Registration gallery_reg{
    "kit-gallery",
    "kit-gallery [PAGE | --page NAME] [--script FILE] [--screenshot OUT.png | DIR | --out DIR] [--headless] "
    "[page options]",
    &kit_gallery};
const tolvane_dev::Registration icon_reg{"kit-icon", "kit-icon CODE [--size S]", &kit_icon};

}  // namespace
