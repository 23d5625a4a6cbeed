/*
 * Holds the per-platform names that the update query sends and the reply's download is checked
 * against, so a changed entry alters both the request and what is accepted.
 */
#include "update_kit_release/update_platform.hpp"

namespace update_kit_release {
namespace {

struct PlatformNames {
  std::string_view id, arch, kind, suffix;
};

// Rows are found by the enumerator's numeric value and must stay in the enum's order. A new row
// also needs the 3 in names() raised.
constexpr PlatformNames kNames[] = {
    {"linux-x64", "x86_64", "appimage", "linux-x64.AppImage"},
    {"windows-x64", "x86_64", "nsis", "windows-x64-setup.exe"},
    {"macos-universal", "universal", "dmg", "macos-universal.dmg"},
};

const PlatformNames& names(UpdatePlatform platform) { return kNames[static_cast<std::size_t>(platform) % 3]; }

}  // namespace

std::string_view platform_id(UpdatePlatform platform) { return names(platform).id; }
std::string_view arch_id(UpdatePlatform platform) { return names(platform).arch; }
std::string_view installer_kind(UpdatePlatform platform) { return names(platform).kind; }
std::string_view installer_suffix(UpdatePlatform platform) { return names(platform).suffix; }

// "demo", "1.4.0" and the Windows suffix give "demo-1.4.0-windows-x64-setup.exe".
std::string installer_file_name(std::string_view product_id, std::string_view version, std::string_view suffix) {
  std::string name(product_id);
  name.append("-").append(version).append("-").append(suffix);
  return name;
}

}  // namespace update_kit_release
