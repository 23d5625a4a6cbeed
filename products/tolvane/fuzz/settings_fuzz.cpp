// libFuzzer entry: any bytes read as the settings file or fail with a text; settings that read
// are written, and what is written reads back to the same settings.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tolvane_app_core/app_settings.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tolvane_app_core;
  auto settings = parse_settings_json(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!settings) {
    (void)settings.error().to_string();
    return 0;
  }
  (void)theme_key_for(*settings);
  auto again = parse_settings_json(render_settings_json(*settings));
  // Settings we wrote that do not read back would be lost at the next start.
  if (!again || !(*again == *settings)) __builtin_trap();
  return 0;
}
