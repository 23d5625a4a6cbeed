#pragma once
// Hands the frame's raw events on to Dear ImGui's io, for the ImGui widgets the kit embeds.
#include "wenlo_kit/input/events.hpp"

struct ImGuiIO;

namespace wenlo_kit {

void feed_imgui(ImGuiIO& io, const RawInput& raw);

}  // namespace wenlo_kit
