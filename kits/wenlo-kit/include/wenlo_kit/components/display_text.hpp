#pragma once
// Numbers, durations, file names and placeholders turned into display text.
#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "wenlo_kit/i18n/translation_catalog.hpp"
#include "wenlo_kit/icons/icon_code.hpp"

namespace wenlo_kit {

namespace numeric {

// A custom formatter's text when given; else "+" (only with show_plus and value > 0.0005), the
// value with exactly `decimals` digits after the point, and " " + suffix when there is one.
std::string format_signed(double value, unsigned decimals, std::string_view suffix, bool show_plus,
                          const std::function<std::string(double)>& custom = {});

}  // namespace numeric

// Whole seconds: "59s" under a minute, else "1:05" (minutes unpadded).
std::string format_elapsed(float seconds);
// Every "{name}" in the template, left to right, replaced by value (once; no recursion).
std::string fill_placeholder(std::string_view templ, std::string_view name, std::string_view value);
// The icon of a file by the ending of its path (ASCII case ignored).
IconCode supported_extension_badge(std::string_view path);
// "window.close", "window.minimize", "window.maximize", "window.restore" in the language.
std::array<std::string_view, 4> window_menu_labels(CatalogLanguage language);

}  // namespace wenlo_kit
