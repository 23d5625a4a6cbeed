/*
 * Turns a JSON list into a flat list of steps to be played in order. parse_script parses the text
 * and hands the result to parse_steps, which reads one action per object and may add several steps
 * for it. Reading stops at the first bad entry with the reason in error, and steps added before it
 * stay in the vector.
 */
#include "script_steps.hpp"

#include "json_core/parse.hpp"
#include "wenlo_kit/ui/keys.hpp"

namespace tolvane_dev {

using json_core::Value;
using namespace wenlo_kit;

bool read_point(const Value& v, Vec2& out) {
  if (!v.is_array() || v.as_array().size() != 2 || !v.as_array()[0].is_number() || !v.as_array()[1].is_number()) {
    return false;
  }
  out = {static_cast<float>(v.as_array()[0].as_f64()), static_cast<float>(v.as_array()[1].as_f64())};
  return true;
}

bool parse_steps(const Value& list, std::vector<Step>& steps, std::string& error) {
  if (!list.is_array()) {
    error = "a script is a list of steps";
    return false;
  }
  for (const Value& s : list.as_array()) {
    if (!s.is_object() || s.as_object().empty()) {
      error = "each step is an object with one action";
      return false;
    }
    // Entry 0 of the object is taken as the action. An object with "mods" there fails with
    // "unknown step mods".
    const std::string& action = s.as_object()[0].key;
    const Value& arg = s.as_object()[0].value;
    Vec2 p;
    Modifiers mods;
    if (const Value* m = s.find("mods"); m != nullptr && m->is_array()) {
      for (const Value& name : m->as_array()) {
        // Entries that are not strings, and names not listed below, are skipped without an error.
        if (!name.is_string()) continue;
        if (name.as_string() == "ctrl") mods.ctrl = mods.command = true;
        if (name.as_string() == "shift") mods.shift = true;
        if (name.as_string() == "alt") mods.alt = true;
      }
    }
    // A bad point makes the condition false and falls through to the last branch, so {"click":
    // [5]} reports "unknown step click".
    if ((action == "move" || action == "press" || action == "release" || action == "click") && read_point(arg, p)) {
      // A click becomes three inputs: move, press and release at the same point.
      if (action == "move" || action == "click") steps.push_back({Step::Kind::Input, Event::pointer_moved(p)});
      if (action == "press" || action == "click") {
        steps.push_back({Step::Kind::Input, Event::pointer_button(p, PointerButton::Primary, true, mods)});
      }
      if (action == "release" || action == "click") {
        steps.push_back({Step::Kind::Input, Event::pointer_button(p, PointerButton::Primary, false, mods)});
      }
    } else if (action == "wheel" && read_point(arg, p)) {
      steps.push_back({Step::Kind::Input, Event::wheel(p, mods)});
    } else if (action == "key" && arg.is_string()) {
      const auto key = key_from_name(arg.as_string());
      if (!key) {
        error = "unknown key " + arg.as_string();
        return false;
      }
      steps.push_back({Step::Kind::Input, Event::key_event(*key, true, mods)});
      steps.push_back({Step::Kind::Input, Event::key_event(*key, false, mods)});
    } else if (action == "text" && arg.is_string()) {
      steps.push_back({Step::Kind::Input, Event::text_event(arg.as_string())});
    } else if (action == "frames" && arg.is_number()) {
      // The cast drops the fraction, so 2.9 runs 2 frames.
      steps.push_back({Step::Kind::Frames, {}, static_cast<int>(arg.as_f64())});
    } else if (action == "advance" && arg.is_number()) {
      steps.push_back({Step::Kind::Advance, {}, 0, arg.as_f64()});
    } else {
      error = "unknown step " + action;
      return false;
    }
  }
  return true;
}

bool parse_script(const std::string& text, std::vector<Step>& steps, std::string& error) {
  auto parsed = json_core::parse(text);
  if (!parsed) {
    error = parsed.error().to_string();
    return false;
  }
  return parse_steps(*parsed, steps, error);
}

}  // namespace tolvane_dev
