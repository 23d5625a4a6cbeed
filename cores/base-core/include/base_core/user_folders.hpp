#pragma once
// The user's own folders: home, and the XDG base folders for configuration, data and caches.
#include <filesystem>
#include <optional>
#include <string_view>

namespace base_core {

// $HOME when set and not empty, else the home folder of the user's passwd entry; none unless
// the folder found is absolute.
std::optional<std::filesystem::path> home_folder();
// The home folder of the user's passwd entry, as it stands there (getpwuid_r: other threads may
// look up users at the same time); none when the entry or its folder is missing.
std::optional<std::filesystem::path> passwd_home_folder();

// `xdg_value` when it is absolute (a relative or empty value is invalid by the base-directory
// rules and ignored), else home/`home_fallback` for an absolute home; none otherwise.
std::optional<std::filesystem::path> xdg_folder_from(const char* xdg_value,
                                                     const std::optional<std::filesystem::path>& home,
                                                     std::string_view home_fallback);

std::optional<std::filesystem::path> user_config_folder();  // $XDG_CONFIG_HOME, else ~/.config
std::optional<std::filesystem::path> user_data_folder();    // $XDG_DATA_HOME, else ~/.local/share
std::optional<std::filesystem::path> user_cache_folder();   // $XDG_CACHE_HOME, else ~/.cache

}  // namespace base_core
