/*
 * Stands in for an audio host with devices that behave as their specs say, including refusals and
 * delays. Each device shares the host's registry and adds the streams it builds there, so the host
 * can hand them out for inspection. The caller of a build gets a thin FakeOutputStream, while the
 * FakeStream behind it is shared with the registry.
 */
#include "audio_out_core/fake_host.hpp"

namespace audio_out_core {

// Held by shared_ptr from the host and its devices, so a device that outlives the host can still
// build. The lock guards streams and list_error; supported_reads is atomic and is used without it.
struct FakeHost::Registry {
  mutable std::mutex lock;
  std::vector<std::shared_ptr<FakeStream>> streams;
  std::optional<std::string> list_error;
  std::atomic<std::uint64_t> supported_reads{0};
};

namespace {

class FakeOutputStream final : public OutputStream {
public:
  FakeOutputStream(std::shared_ptr<FakeStream> stream, std::optional<std::string> play_error)
      : stream_(std::move(stream)), play_error_(std::move(play_error)) {}
  // Ends the callbacks but not the FakeStream, which the registry still holds, so its state can be
  // looked at afterwards.
  ~FakeOutputStream() override { stream_->drop(); }
  LayerResult<void> play() override { return stream_->play(play_error_); }

private:
  std::shared_ptr<FakeStream> stream_;
  std::optional<std::string> play_error_;
};

class FakeDevice final : public OutputDevice {
public:
  FakeDevice(FakeDeviceSpec spec, std::shared_ptr<FakeHost::Registry> registry)
      : spec_(std::move(spec)), registry_(std::move(registry)) {}

  LayerResult<std::string> name() const override {
    if (!spec_.name) return base_core::unexpected(LayerError{"fake device has no readable name"});
    return *spec_.name;
  }

  LayerResult<StreamConfiguration> default_output_config() override {
    if (!spec_.default_config) return base_core::unexpected(LayerError{"fake device hides its default format"});
    return *spec_.default_config;
  }

  LayerResult<std::vector<SupportedConfigRange>> supported_output_configs() override {
    // Counted before the refusal, so failed reads count too.
    registry_->supported_reads.fetch_add(1);
    if (!spec_.supported) return base_core::unexpected(LayerError{"fake device hides its configurations"});
    return *spec_.supported;
  }

  LayerResult<std::unique_ptr<OutputStream>> build_output_stream(const StreamRequest& request, SampleFormat format,
                                                                 std::unique_ptr<DataCallback> data,
                                                                 std::unique_ptr<ErrorCallback> error) override {
    // The delay comes first, so a refused build takes as long as one that succeeds.
    std::this_thread::sleep_for(spec_.build_delay);
    // The two refusals are separate: a device may refuse a fixed size yet open with its default
    // buffer, or the other way round. A refused build never reaches the registry.
    if (request.fixed_frames && spec_.refuse_fixed_buffer) {
      return base_core::unexpected(
          LayerError{"fake device refuses a fixed buffer of " + std::to_string(*request.fixed_frames) + " frames"});
    }
    if (!request.fixed_frames && spec_.refuse_default_buffer) {
      return base_core::unexpected(LayerError{"fake device refuses its default buffer"});
    }
    const std::uint32_t period = request.fixed_frames.value_or(spec_.default_buffer_frames);
    auto stream = std::make_shared<FakeStream>(request, format, period, spec_.paced, std::move(data), std::move(error));
    {
      // Held only for the push, not during the build delay, so other threads can read the registry
      // meanwhile.
      std::lock_guard guard(registry_->lock);
      registry_->streams.push_back(stream);
    }
    // The registry took a copy of the pointer above; this one moves into the handle. The play
    // error goes along and shows only when play is called.
    return std::unique_ptr<OutputStream>(std::make_unique<FakeOutputStream>(std::move(stream), spec_.play_error));
  }

private:
  FakeDeviceSpec spec_;
  std::shared_ptr<FakeHost::Registry> registry_;
};

}  // namespace

FakeHost::FakeHost(std::vector<FakeDeviceSpec> devices, std::optional<std::size_t> default_device)
    : registry_(std::make_shared<Registry>()), default_device_(default_device) {
  for (FakeDeviceSpec& spec : devices) devices_.push_back(std::make_shared<FakeDevice>(std::move(spec), registry_));
  // An index past the end means no default device: with two devices, 2 is dropped.
  // default_output_device can therefore index without a check.
  if (default_device_ && *default_device_ >= devices_.size()) default_device_.reset();
}

std::shared_ptr<OutputDevice> FakeHost::default_output_device() {
  return default_device_ ? devices_[*default_device_] : nullptr;
}

LayerResult<std::vector<std::shared_ptr<OutputDevice>>> FakeHost::output_devices() {
  std::lock_guard guard(registry_->lock);
  if (registry_->list_error) return base_core::unexpected(LayerError{*registry_->list_error});
  return devices_;
}

// Stays in force for later listings; the default device is still handed out.
void FakeHost::fail_listing(std::string text) {
  std::lock_guard guard(registry_->lock);
  registry_->list_error = std::move(text);
}

// A copy of the list, so the caller can walk it without the lock while more streams are built.
std::vector<std::shared_ptr<FakeStream>> FakeHost::streams() const {
  std::lock_guard guard(registry_->lock);
  return registry_->streams;
}

std::shared_ptr<FakeStream> FakeHost::last_stream() const {
  std::lock_guard guard(registry_->lock);
  return registry_->streams.empty() ? nullptr : registry_->streams.back();
}

std::uint64_t FakeHost::supported_config_reads() const { return registry_->supported_reads.load(); }

}  // namespace audio_out_core
