#pragma once
// Scripted input for the window tools: pointer moves, presses, clicks, wheel steps, keys with
// modifiers and text, frames to run and time to pass, as a JSON list of steps.
#include <string>
#include <vector>

#include "json_core/value.hpp"
#include "wenlo_kit/ui/events.hpp"

namespace tolvane_dev {

// One step of a script: input for the next frame, frames to run, or time to pass.
struct Step {
  enum class Kind { Input, Frames, Advance } kind = Kind::Input;
  wenlo_kit::Event event;
  int frames = 0;
  double seconds = 0.0;
};

// A point [x, y].
bool read_point(const json_core::Value& v, wenlo_kit::Vec2& out);
// The steps of a list; false with the reason in `error`.
bool parse_steps(const json_core::Value& list, std::vector<Step>& steps, std::string& error);
// A script's text: a list of steps.
bool parse_script(const std::string& text, std::vector<Step>& steps, std::string& error);

}  // namespace tolvane_dev
