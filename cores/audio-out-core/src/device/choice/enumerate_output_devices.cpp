/*
 * Finds the output device to use: the host's default when no name is given, otherwise the first
 * whose name matches exactly. When none matches, the error lists names gathered during the search,
 * so the devices are walked only once.
 */
#include "audio_out_core/device_choice.hpp"

namespace audio_out_core {

std::string device_not_found_message(std::string_view name, const std::vector<std::string>& names) {
  std::string text = "output device not found: " + std::string(name);
  if (names.empty()) return text;
  text += "; available output devices: ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += ", ";
    text += names[i];
  }
  return text;
}

base_core::expected<std::shared_ptr<OutputDevice>, OutputDeviceError> enumerate_output_devices(
    OutputHost& host, const std::optional<std::string>& name) {
  if (!name) {
    std::shared_ptr<OutputDevice> device = host.default_output_device();
    if (!device) return base_core::unexpected(OutputDeviceError::device("no default output device available"));
    return device;
  }
  auto devices = host.output_devices();
  if (!devices) {
    return base_core::unexpected(OutputDeviceError::device("could not enumerate output devices: " + devices.error().text));
  }
  std::vector<std::string> others;
  for (std::shared_ptr<OutputDevice>& device : *devices) {
    auto own = device->name();
    // A device whose name cannot be read is passed over and does not fail the search.
    if (!own) continue;
    if (*own == *name) return std::move(device);
    // The cap bounds the length of the message, not the search: later devices are still compared.
    if (others.size() < kListedDeviceNames) others.push_back(std::move(*own));
  }
  return base_core::unexpected(OutputDeviceError::device(device_not_found_message(*name, others)));
}

}  // namespace audio_out_core
