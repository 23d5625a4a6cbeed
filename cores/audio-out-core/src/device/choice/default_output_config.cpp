/*
 * Settles the stream configuration: the device's default, moved to the preferred rate where a
 * supported range contains it. Only an unreadable default is an error; an unreadable list or an
 * unsupported rate gives the default unchanged.
 */
#include "audio_out_core/device_choice.hpp"

namespace audio_out_core {

base_core::expected<StreamConfiguration, OutputDeviceError> default_output_config(OutputDevice& device,
                                                                                  std::optional<std::uint32_t> preferred_rate) {
  auto fallback = device.default_output_config();
  if (!fallback) {
    return base_core::unexpected(OutputDeviceError::device("could not read the default output format: " + fallback.error().text));
  }
  if (!preferred_rate || fallback->sample_rate == *preferred_rate) return *fallback;
  auto ranges = device.supported_output_configs();
  if (!ranges) return *fallback;
  std::optional<StreamConfiguration> first;
  for (const SupportedConfigRange& range : *ranges) {
    if (!range.contains(*preferred_rate)) continue;
    // A range with the default's channels and format wins at once; otherwise the first that
    // contains the rate is used, even if those differ.
    if (range.channels == fallback->channels && range.format == fallback->format) return range.at_rate(*preferred_rate);
    if (!first) first = range.at_rate(*preferred_rate);
  }
  return first.value_or(*fallback);
}

}  // namespace audio_out_core
