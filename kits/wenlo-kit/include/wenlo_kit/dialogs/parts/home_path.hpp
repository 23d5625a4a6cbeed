#pragma once
// Paths shown with the current user's home folder as "~".
#include <string>
#include <string_view>

namespace wenlo_kit::dialogs {

// "~" for home itself and "~/rest" under it, matched only on a "/" boundary (so /homework stays
// whole); other paths, another user's home among them, as given.
std::string shorten_home(std::string_view path, std::string_view home);
// The current user's home folder: $HOME, else the password database; empty when unknown.
std::string current_home();

}  // namespace wenlo_kit::dialogs
