#pragma once
// A text shown beside the pointer once it has rested on a widget for the style's tooltip delay.
#include <string_view>

#include "wenlo_kit/ui/ui.hpp"

namespace wenlo_kit {

void show_hover_tooltip(Ui& ui, const Response& response, std::string_view text);

}  // namespace wenlo_kit
