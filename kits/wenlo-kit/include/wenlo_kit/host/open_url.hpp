#pragma once
// Handing a web address to the desktop's browser: xdg-open started with the address as its one
// argument (no shell sees it), for http and https addresses only.
#include <string_view>

namespace wenlo_kit {

// An http(s) address without white space or control characters.
bool is_openable_url(std::string_view url);
// Starts xdg-open for the address; false when it is refused or xdg-open cannot be started.
bool open_url_in_browser(std::string_view url);

}  // namespace wenlo_kit
