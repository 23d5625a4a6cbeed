#pragma once
// The build target an update is for, and the names that follow from it.
#include <cstdint>
#include <string>
#include <string_view>

namespace update_kit_release {

enum class UpdatePlatform : std::uint8_t { LinuxX64 = 0, WindowsX64 = 1, MacosUniversal = 2 };

// This build's own target.
inline constexpr UpdatePlatform kThisPlatform = UpdatePlatform::LinuxX64;

std::string_view platform_id(UpdatePlatform platform);        // "linux-x64"
std::string_view arch_id(UpdatePlatform platform);            // "x86_64"
std::string_view installer_kind(UpdatePlatform platform);     // "appimage"
std::string_view installer_suffix(UpdatePlatform platform);   // "linux-x64.AppImage"

// product-version-suffix, e.g. "tolvane-0.1.13-linux-x64.AppImage".
std::string installer_file_name(std::string_view product_id, std::string_view version,
                                std::string_view suffix);

}  // namespace update_kit_release
