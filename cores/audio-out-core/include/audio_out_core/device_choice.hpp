#pragma once
// Choosing an output's device, stream configuration and fixed buffer size.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "audio_out_core/output_device_error.hpp"
#include "audio_out_core/output_layer.hpp"
#include "base_core/expected.hpp"

namespace audio_out_core {

inline constexpr std::size_t kListedDeviceNames = 8;

// The device whose name equals `name` byte for byte (unreadable names are skipped), or the
// host's default device without a name.
base_core::expected<std::shared_ptr<OutputDevice>, OutputDeviceError> enumerate_output_devices(
    OutputHost& host, const std::optional<std::string>& name);

// "output device not found: X; available output devices: a, b" ("output device not found: X"
// without names).
std::string device_not_found_message(std::string_view name, const std::vector<std::string>& names);

// The device's default configuration, or a supported one at the preferred rate: the first with
// the default's channels and format, else the first containing the rate.
base_core::expected<StreamConfiguration, OutputDeviceError> default_output_config(OutputDevice& device,
                                                                                  std::optional<std::uint32_t> preferred_rate);

// 512 for 0, else clamped to 16..16384, then into the device's range when it reports one
// (ends in either order; a range ending at 0 is ignored).
std::uint32_t choose_buffer_frames(std::uint32_t requested, std::optional<BufferSizeRange> range);

}  // namespace audio_out_core
