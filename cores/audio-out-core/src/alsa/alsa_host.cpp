/*
 * Presents ALSA playback PCMs as output devices and turns a stream request into a configured,
 * prepared PCM. The host yields devices that hold just a name and the shared read-only options, so
 * each query or build opens the PCM again and can fail on its own. Each of them starts from the
 * PCM's full interleaved configuration space and narrows it setting by setting, so later answers
 * depend on what was fixed before. A build commits the narrowed space, reads back the period ALSA
 * settled on and hands the PCM and both callbacks to the stream.
 */
#include "audio_out_core/alsa_host.hpp"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <utility>

#include "alsa_pcm.hpp"

namespace audio_out_core::alsa {
namespace {

constexpr unsigned kPreferredRate = 48000;
constexpr unsigned kPreferredChannels = 2;
// Bounds the listing per format: a PCM reporting 1 to 10000 channels is tried for 1 to 64 only.
constexpr unsigned kMostListedChannels = 64;
// A fixed period leaves three more of headroom before the device runs dry on a loaded machine.
constexpr snd_pcm_uframes_t kPeriodsPerBuffer = 4;

// Saturates, since unsigned long may be 64 bits wide: 4294967296 frames become 4294967295, where a
// plain cast would give 0.
std::uint32_t to_u32(unsigned long v) {
  return static_cast<std::uint32_t>(std::min<unsigned long>(v, std::numeric_limits<std::uint32_t>::max()));
}

// Owns one ALSA parameter space. Setters narrow it in place and cannot be undone, so code that
// tries alternatives works on a copy.
class HwParams {
public:
  HwParams() { snd_pcm_hw_params_malloc(&params_); }
  HwParams(const HwParams& other) : HwParams() { snd_pcm_hw_params_copy(params_, other.params_); }
  // The source is left null, which the destructor checks, so the space is freed once.
  HwParams(HwParams&& other) noexcept : params_(std::exchange(other.params_, nullptr)) {}
  HwParams& operator=(const HwParams&) = delete;
  ~HwParams() {
    if (params_ != nullptr) snd_pcm_hw_params_free(params_);
  }
  snd_pcm_hw_params_t* get() const { return params_; }

private:
  snd_pcm_hw_params_t* params_ = nullptr;
};

// Every configuration of the PCM, interleaved.
LayerResult<HwParams> interleaved_space(snd_pcm_t* pcm) {
  HwParams hw;
  if (int err = snd_pcm_hw_params_any(pcm, hw.get()); err < 0) {
    return base_core::unexpected(layer_error("could not read the PCM's configurations", err));
  }
  if (int err = snd_pcm_hw_params_set_access(pcm, hw.get(), SND_PCM_ACCESS_RW_INTERLEAVED); err < 0) {
    return base_core::unexpected(layer_error("the PCM takes no interleaved writes", err));
  }
  return hw;
}

// The bounds hold for the space as narrowed so far, so call this after format, channels and rate
// are set. If either bound cannot be read, no range is reported.
std::optional<BufferSizeRange> period_range(const HwParams& hw) {
  snd_pcm_uframes_t lo = 0;
  snd_pcm_uframes_t hi = 0;
  int dir = 0;
  if (snd_pcm_hw_params_get_period_size_min(hw.get(), &lo, &dir) < 0) return std::nullopt;
  if (snd_pcm_hw_params_get_period_size_max(hw.get(), &hi, &dir) < 0) return std::nullopt;
  return BufferSizeRange{to_u32(lo), to_u32(hi)};
}

class AlsaDevice final : public OutputDevice {
public:
  AlsaDevice(std::string name, std::shared_ptr<const AlsaHostOptions> options)
      : name_(std::move(name)), options_(std::move(options)) {}

  LayerResult<std::string> name() const override { return name_; }

  LayerResult<StreamConfiguration> default_output_config() override {
    Pcm pcm = TRY(open_playback_pcm(name_));
    HwParams hw = TRY(interleaved_space(pcm.get()));
    std::optional<SampleFormat> chosen;
    // The first format in preference order that the PCM takes wins; testing leaves the space
    // unchanged, so a refused format costs nothing.
    for (SampleFormat f : options_->format_preference) {
      const auto native = pcm_format(f);
      if (native && snd_pcm_hw_params_test_format(pcm.get(), hw.get(), *native) == 0) {
        chosen = f;
        break;
      }
    }
    if (!chosen) return base_core::unexpected(LayerError{"the PCM takes none of our sample formats"});
    snd_pcm_hw_params_set_format(pcm.get(), hw.get(), *pcm_format(*chosen));
    unsigned channels = kPreferredChannels;
    // The test returns 0 when stereo fits. Otherwise the second call overwrites the count with the
    // smallest one offered, so a mono-only PCM ends with 1.
    if (snd_pcm_hw_params_test_channels(pcm.get(), hw.get(), channels) != 0 &&
        snd_pcm_hw_params_get_channels_min(hw.get(), &channels) < 0) {
      return base_core::unexpected(LayerError{"the PCM reports no channel count"});
    }
    snd_pcm_hw_params_set_channels(pcm.get(), hw.get(), channels);
    unsigned rate = kPreferredRate;
    // ALSA writes the rate it picked back into the variable: a PCM fixed at 44100 turns 48000 into
    // 44100, and that is what gets reported.
    if (int err = snd_pcm_hw_params_set_rate_near(pcm.get(), hw.get(), &rate, nullptr); err < 0) {
      return base_core::unexpected(layer_error("the PCM reports no sample rate", err));
    }
    return StreamConfiguration{static_cast<std::uint16_t>(std::min(channels, 65535u)), rate, period_range(hw), *chosen};
  }

  LayerResult<std::vector<SupportedConfigRange>> supported_output_configs() override {
    Pcm pcm = TRY(open_playback_pcm(name_));
    const HwParams any = TRY(interleaved_space(pcm.get()));
    std::vector<SupportedConfigRange> ranges;
    for (SampleFormat f : kSampleFormats) {
      const auto native = pcm_format(f);
      // A fresh copy per format, because setting a format on the shared space would rule out the
      // ones that follow.
      HwParams with_format(any);
      if (!native || snd_pcm_hw_params_set_format(pcm.get(), with_format.get(), *native) < 0) continue;
      unsigned lo = 0;
      unsigned hi = 0;
      snd_pcm_hw_params_get_channels_min(with_format.get(), &lo);
      snd_pcm_hw_params_get_channels_max(with_format.get(), &hi);
      // A count of 0 is never listed, and an upper bound left at 0 lists nothing for this format.
      for (unsigned c = std::max(lo, 1u); c <= std::min(hi, kMostListedChannels); ++c) {
        // Copied again per channel count, since the rate and period limits read below may differ
        // between counts.
        HwParams hw(with_format);
        if (snd_pcm_hw_params_set_channels(pcm.get(), hw.get(), c) < 0) continue;
        unsigned min_rate = 0;
        unsigned max_rate = 0;
        int dir = 0;
        snd_pcm_hw_params_get_rate_min(hw.get(), &min_rate, &dir);
        snd_pcm_hw_params_get_rate_max(hw.get(), &max_rate, &dir);
        ranges.push_back({static_cast<std::uint16_t>(c), min_rate, max_rate, period_range(hw), f});
      }
    }
    return ranges;
  }

  // Format, channels, rate and any fixed period must be met exactly; a refusal returns an error,
  // so the caller can retry without a fixed period. On failure both callbacks are destroyed with
  // the parameters.
  LayerResult<std::unique_ptr<OutputStream>> build_output_stream(const StreamRequest& request, SampleFormat format,
                                                                 std::unique_ptr<DataCallback> data,
                                                                 std::unique_ptr<ErrorCallback> error) override {
    const auto native = pcm_format(format);
    if (!native) return base_core::unexpected(LayerError{"ALSA has no 64-bit integer samples"});
    Pcm pcm = TRY(open_playback_pcm(name_));
    HwParams hw = TRY(interleaved_space(pcm.get()));
    // Borrowed from the owner above, which keeps the handle until it is moved into the stream at
    // the end.
    snd_pcm_t* p = pcm.get();
    if (int err = snd_pcm_hw_params_set_format(p, hw.get(), *native); err < 0) {
      return base_core::unexpected(layer_error(std::string("the PCM refuses ") + snd_pcm_format_name(*native), err));
    }
    if (int err = snd_pcm_hw_params_set_channels(p, hw.get(), request.channels); err < 0) {
      return base_core::unexpected(layer_error("the PCM refuses " + std::to_string(request.channels) + " channels", err));
    }
    if (int err = snd_pcm_hw_params_set_rate(p, hw.get(), request.sample_rate, 0); err < 0) {
      return base_core::unexpected(layer_error("the PCM refuses " + std::to_string(request.sample_rate) + " Hz", err));
    }
    if (request.fixed_frames) {
      if (int err = snd_pcm_hw_params_set_period_size(p, hw.get(), *request.fixed_frames, 0); err < 0) {
        return base_core::unexpected(
            layer_error("the PCM refuses a period of " + std::to_string(*request.fixed_frames) + " frames", err));
      }
      // The period is pinned first, so fitting the buffer cannot shift it. The buffer is merely a
      // wish: 512 frames ask for 2048, and ALSA takes the nearest size it can.
      snd_pcm_uframes_t buffer = kPeriodsPerBuffer * *request.fixed_frames;
      snd_pcm_hw_params_set_buffer_size_near(p, hw.get(), &buffer);
    }
    // Commits the space; ALSA picks values for whatever is still open, such as the period when
    // none was fixed.
    if (int err = snd_pcm_hw_params(p, hw.get()); err < 0) {
      return base_core::unexpected(layer_error("could not apply the stream parameters", err));
    }
    snd_pcm_uframes_t buffer = 0;
    snd_pcm_uframes_t period = 0;
    // Read back because without a fixed period the size is known only now. A zero period comes
    // with no error code, hence the substitute -EINVAL.
    if (int err = snd_pcm_get_params(p, &buffer, &period); err < 0 || period == 0) {
      return base_core::unexpected(layer_error("could not read the period size", err < 0 ? err : -EINVAL));
    }
    if (int err = snd_pcm_prepare(p); err < 0) return base_core::unexpected(layer_error("could not prepare the PCM", err));
    return make_alsa_stream(std::move(pcm), format, request.channels, request.sample_rate, to_u32(period), std::move(data),
                            std::move(error));
  }

private:
  std::string name_;
  std::shared_ptr<const AlsaHostOptions> options_;
};

class AlsaHost final : public OutputHost {
public:
  // Devices share ownership of the options, so they remain usable after the host is gone.
  explicit AlsaHost(AlsaHostOptions options) : options_(std::make_shared<const AlsaHostOptions>(std::move(options))) {
    keep_alsa_quiet();
  }

  std::shared_ptr<OutputDevice> default_output_device() override {
    // Opened just as a probe; any failure to open counts as having no default device.
    if (!open_playback_pcm("default")) return nullptr;
    return std::make_shared<AlsaDevice>("default", options_);
  }

  // "default" first when it opens (configurations rarely give it a hint), then every hinted PCM
  // that plays.
  LayerResult<std::vector<std::shared_ptr<OutputDevice>>> output_devices() override {
    void** hints = nullptr;
    if (int err = snd_device_name_hint(-1, "pcm", &hints); err < 0) {
      return base_core::unexpected(layer_error("could not list the PCMs", err));
    }
    std::vector<std::shared_ptr<OutputDevice>> devices;
    if (std::shared_ptr<OutputDevice> fallback = default_output_device()) devices.push_back(std::move(fallback));
    for (void** hint = hints; *hint != nullptr; ++hint) {
      char* name = snd_device_name_get_hint(*hint, "NAME");
      char* direction = snd_device_name_get_hint(*hint, "IOID");
      // ALSA omits the direction for PCMs that do both input and output, so a missing one counts
      // as playable.
      const bool plays = direction == nullptr || std::string_view(direction) == "Output";
      // "default" is skipped here: it was either added above or did not open. The others are
      // listed without being opened, so a listed device may still fail later.
      if (name != nullptr && plays && std::string_view(name) != "default") {
        devices.push_back(std::make_shared<AlsaDevice>(name, options_));
      }
      // The hint strings are malloc'd copies owned by the caller. The device has its own copy of
      // the name by now, and freeing null is harmless.
      std::free(name);
      std::free(direction);
    }
    snd_device_name_free_hint(hints);
    return devices;
  }

private:
  std::shared_ptr<const AlsaHostOptions> options_;
};

}  // namespace
}  // namespace audio_out_core::alsa

namespace audio_out_core {

std::shared_ptr<OutputHost> make_alsa_host(AlsaHostOptions options) {
  return std::make_shared<alsa::AlsaHost>(std::move(options));
}

}  // namespace audio_out_core
