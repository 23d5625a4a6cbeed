/*
 * Tests the choices made before a stream is opened: buffer size, device and configuration. Fake
 * devices described by plain specs stand in for hardware, and an empty optional in a spec makes
 * the matching query fail. Each test walks from the preferred answer through the fallbacks to the
 * errors, whose full text is compared.
 */
#include <gtest/gtest.h>

#include "audio_out_core/device_choice.hpp"
#include "audio_out_core/fake_host.hpp"

namespace audio_out_core {
namespace {

// The request is first brought into 16 to 16384, with 0 meaning 512, and then into the device's
// range, which has the last word: 8 becomes 16, then 4 for a device limited to 0..4. Reversed
// bounds work as if swapped, and a range of 0..0 counts as no limit.
TEST(ChooseBufferFrames, ClampsTheRequestThenFitsTheDeviceRange) {
  struct Case {
    std::uint32_t requested;
    std::optional<BufferSizeRange> range;
    std::uint32_t frames;
  };
  const Case cases[] = {
      {0, std::nullopt, 512},
      {8, std::nullopt, 16},
      {100000, std::nullopt, 16384},
      {64, BufferSizeRange{256, 1024}, 256},
      {4096, BufferSizeRange{256, 1024}, 1024},
      {64, BufferSizeRange{1024, 256}, 256},
      {4096, BufferSizeRange{1024, 256}, 1024},
      {700, BufferSizeRange{0, 0}, 700},
      {8, BufferSizeRange{0, 4}, 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(choose_buffer_frames(c.requested, c.range), c.frames)
        << c.requested << " in " << (c.range ? std::to_string(c.range->min_frames) + ".." + std::to_string(c.range->max_frames) : "none");
  }
}

// With no name given, reading the device's name fails.
FakeDeviceSpec named(std::optional<std::string> name) {
  FakeDeviceSpec spec;
  spec.name = std::move(name);
  return spec;
}

TEST(EnumerateOutputDevices, FindsTheExactNameAndListsEightOthersWhenItDoesNot) {
  std::vector<FakeDeviceSpec> specs;
  specs.push_back(named(std::nullopt));  // unreadable: skipped, never listed
  // Ten readable names, two more than the message lists, so the cut after eight is visible.
  for (int i = 0; i < 10; ++i) specs.push_back(named("Speaker " + std::to_string(i)));
  FakeHost host(std::move(specs));

  auto found = enumerate_output_devices(host, std::string("Speaker 7"));
  ASSERT_TRUE(found);
  EXPECT_EQ(*(*found)->name(), "Speaker 7");

  auto missing = enumerate_output_devices(host, std::string("X"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().to_string(),
            "audio device error: output device not found: X; available output devices: Speaker 0, Speaker 1, "
            "Speaker 2, Speaker 3, Speaker 4, Speaker 5, Speaker 6, Speaker 7");
  EXPECT_FALSE(enumerate_output_devices(host, std::string("speaker 1"))) << "names match byte for byte";
  // With nothing to list, the "available" part is left out entirely.
  EXPECT_EQ(device_not_found_message("X", {}), "output device not found: X");

  // Comes after the successful lookups, because from here on listing this host's devices fails.
  host.fail_listing("bus gone");
  EXPECT_EQ(enumerate_output_devices(host, std::string("Speaker 1")).error().to_string(),
            "audio device error: could not enumerate output devices: bus gone");
  // The default device needs no listing; the first device is the default here.
  EXPECT_TRUE(enumerate_output_devices(host, std::nullopt));

  // The second argument says which device is the default; without one, the lookup fails although a
  // device exists.
  FakeHost none({named("a")}, std::nullopt);
  EXPECT_EQ(enumerate_output_devices(none, std::nullopt).error().to_string(),
            "audio device error: no default output device available");
}

// Ranges are tried in two passes: first one with the default's channels and format that holds the
// rate, then the first that holds the rate at all. If neither exists, the default configuration is
// used unchanged.
TEST(DefaultOutputConfig, PrefersTheDefaultsLayoutAtTheRequestedRate) {
  FakeDeviceSpec spec;
  spec.default_config = StreamConfiguration{2, 48000, BufferSizeRange{64, 4096}, SampleFormat::F32};
  // The order matters. The mono range comes first and also holds 96000, so picking stereo at that
  // rate shows that the layout outranks the position.
  spec.supported = std::vector<SupportedConfigRange>{
      {1, 8000, 192000, BufferSizeRange{64, 4096}, SampleFormat::F32},
      {2, 44100, 96000, BufferSizeRange{32, 2048}, SampleFormat::F32},
      {2, 8000, 384000, std::nullopt, SampleFormat::I16},
  };
  FakeHost host({spec});
  OutputDevice& device = *host.default_output_device();

  auto same = default_output_config(device, 48000);
  ASSERT_TRUE(same);
  EXPECT_EQ(host.supported_config_reads(), 0u) << "the default's own rate never lists configurations";
  EXPECT_TRUE(default_output_config(device, std::nullopt));
  EXPECT_EQ(host.supported_config_reads(), 0u);

  auto at96 = default_output_config(device, 96000);
  ASSERT_TRUE(at96);
  EXPECT_EQ(at96->sample_rate, 96000u);
  EXPECT_EQ(at96->channels, 2);
  EXPECT_EQ(at96->format, SampleFormat::F32);
  // The limit of 2048 comes from the chosen range; the default configuration has 4096.
  EXPECT_EQ(at96->buffer_range->max_frames, 2048u);

  auto at192 = default_output_config(device, 192000);  // first range that holds the rate
  ASSERT_TRUE(at192);
  EXPECT_EQ(at192->channels, 1);
  EXPECT_EQ(at192->sample_rate, 192000u);

  // Only the I16 range reaches 384000, so here even the sample format gives way to the rate.
  auto at384 = default_output_config(device, 384000);
  EXPECT_EQ(at384->format, SampleFormat::I16);
  auto beyond = default_output_config(device, 500000);
  EXPECT_EQ(beyond->sample_rate, 48000u) << "no range holds it: the default";

  // A failed listing is tolerated and gives the default at 48000, but a device whose default
  // cannot be read is an error, even though its listed ranges hold 96000.
  FakeDeviceSpec unlisted = spec;
  unlisted.supported.reset();
  FakeDeviceSpec hidden = spec;
  hidden.default_config.reset();
  FakeHost others({unlisted, hidden});
  auto listing_failed = default_output_config(*others.output_devices()->at(0), 96000);
  ASSERT_TRUE(listing_failed);
  EXPECT_EQ(listing_failed->sample_rate, 48000u);
  EXPECT_EQ(default_output_config(*others.output_devices()->at(1), 96000).error().to_string(),
            "audio device error: could not read the default output format: fake device hides its default format");
}

}  // namespace
}  // namespace audio_out_core
