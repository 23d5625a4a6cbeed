// The ALSA backend against alsa-lib's null and file plugins, configured through
// ALSA_CONFIG_PATH: there is no sound card here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>

#include "audio_out_core/alsa_host.hpp"
#include "audio_out_core/buffer_fill.hpp"
#include "audio_out_core/device_choice.hpp"
#include "audio_out_core/output_worker.hpp"
#include "audio_out_core/promotion.hpp"
#include "test_renderers.hpp"
#include "tolvane_testing/fixtures.hpp"
#include "tolvane_testing/threads.hpp"

namespace audio_out_core {
namespace {

using namespace std::chrono_literals;

// Refuses each request, so the streams opened here run without a promotion.
bool no_promotion(std::uint32_t, std::uint32_t) { return false; }

// Gives each test a directory for its ALSA configuration and output, and the thread count from
// before any stream was opened. The environment variable stays set after a test, so a test must
// configure before it makes a host.
class AlsaHostTest : public ::testing::Test {
protected:
  void SetUp() override {
    baseline_ = tolvane_testing::settled_thread_count();
    set_promotion_hook(&no_promotion);
  }
  void TearDown() override {
    // Clears the installed host, so one made for this test's configuration is not handed to the
    // next.
    set_default_output_host(nullptr);
    set_promotion_hook(nullptr);
  }

  // The whole ALSA configuration of this process from now on.
  void configure(const std::string& text) {
    tolvane_testing::write_file(dir_ / "asound.conf", text);
    // The final 1 overwrites the value left by an earlier test.
    setenv("ALSA_CONFIG_PATH", (dir_ / "asound.conf").c_str(), 1);
  }
  // "default" writes raw samples into a file and plays them nowhere.
  std::string default_to_file() {
    const std::string raw = (dir_ / "out.raw").string();
    // The "!" replaces an existing definition of default instead of merging with it. Raw format
    // writes no header, so the file size is exactly frames times bytes per frame.
    configure("pcm.!default {\n type file\n slave.pcm { type null }\n file \"" + raw + "\"\n format \"raw\"\n}\n");
    return raw;
  }

  tolvane_testing::TempDir dir_;
  std::size_t baseline_ = 0;
};

TEST_F(AlsaHostTest, NoDefaultDeviceWithoutAPcmNamedDefault) {
  configure("pcm.quiet { type null }\n");
  auto host = make_alsa_host({});
  EXPECT_EQ(host->default_output_device(), nullptr);
  set_default_output_host(host);
  // The null renderer is never asked for, because the start fails while looking for the device.
  auto worker = spawn_output_worker({}, [](const StreamReady&) -> std::unique_ptr<OutputRenderer> { return nullptr; });
  ASSERT_FALSE(worker);
  EXPECT_EQ(worker.error().to_string(), "audio device error: no default output device available");
  // No settling is needed: a failed start joins its worker before returning.
  EXPECT_EQ(tolvane_testing::thread_count(), baseline_);
}

TEST_F(AlsaHostTest, DefaultConfigurationIs48kStereoInTheFirstAcceptedFormat) {
  default_to_file();
  struct Case {
    std::vector<SampleFormat> preference;
    SampleFormat chosen;
  };
  // The preference order decides. In the last case I64 and U64 are expected to be passed over,
  // leaving U16.
  const Case cases[] = {
      {AlsaHostOptions{}.format_preference, SampleFormat::F32},
      {{SampleFormat::I16}, SampleFormat::I16},
      {{SampleFormat::I64, SampleFormat::U64, SampleFormat::U16}, SampleFormat::U16},
  };
  for (const Case& c : cases) {
    auto host = make_alsa_host({c.preference});
    auto device = enumerate_output_devices(*host, std::string("default"));
    ASSERT_TRUE(device) << device.error().to_string();
    auto config = default_output_config(**device, std::nullopt);
    ASSERT_TRUE(config) << config.error().to_string();
    EXPECT_EQ(config->sample_rate, 48000u);
    EXPECT_EQ(config->channels, 2);
    EXPECT_EQ(config->format, c.chosen);
    ASSERT_TRUE(config->buffer_range);
    EXPECT_EQ(config->buffer_range->min_frames, 1u);
    EXPECT_EQ(choose_buffer_frames(512, config->buffer_range), 512u);
  }
  auto host = make_alsa_host({});
  auto at96 = default_output_config(*host->default_output_device(), 96000);
  ASSERT_TRUE(at96);
  EXPECT_EQ(at96->sample_rate, 96000u);
  EXPECT_EQ(at96->format, SampleFormat::F32);
  EXPECT_EQ(at96->channels, 2);
}

TEST_F(AlsaHostTest, StreamWritesWholePeriodsPacedToThePeriodClock) {
  const std::string raw = default_to_file();
  set_default_output_host(make_alsa_host({{SampleFormat::I16}}));
  // The counter is shared with the renderer, so it can still be read after the stream and its
  // renderer are gone.
  auto frames = std::make_shared<std::atomic<std::uint64_t>>(0);
  // Carries the raw pointer out of the startup function, which runs on the worker thread. It is
  // set before the worker reports ready, hence before spawn returns.
  auto renderer = std::make_shared<testing::RampRenderer*>(nullptr);
  OutputRequest request;
  request.buffer_frames = 256;
  const auto started = std::chrono::steady_clock::now();
  auto worker = spawn_output_worker(request, [frames, renderer](const StreamReady&) -> std::unique_ptr<OutputRenderer> {
    auto r = std::make_unique<testing::RampRenderer>(frames);
    *renderer = r.get();
    return r;
  });
  ASSERT_TRUE(worker) << worker.error().to_string();
  EXPECT_EQ(worker->ready().device_name, "default");
  EXPECT_EQ(worker->ready().buffer_frames, 256u);
  while (frames->load() < 256 * 20) std::this_thread::sleep_for(5ms);
  // Must be read before stop(), which ends the stream that owns the renderer.
  EXPECT_EQ((*renderer)->largest_chunk(), 256u) << "a period of exactly the fixed size";
  worker->stop();
  // Timed from before the spawn to after the stop, so it covers the whole time the stream could
  // have played.
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_TRUE(tolvane_testing::wait_for_thread_count(baseline_, 60000ms)) << "stream and worker threads end";

  // Read once the threads have ended, so the count is final.
  const std::uint64_t rendered = frames->load();
  // Two periods of slack cover what is written ahead of the clock: 0.2 s allows 9600 + 512 = 10112
  // frames. An unpaced stream would run far past that, since the null slave accepts data at once.
  EXPECT_LE(static_cast<double>(rendered), elapsed * 48000.0 + 2 * 256) << "null devices keep no time of their own";
  const std::vector<std::uint8_t> bytes = tolvane_testing::read_bytes(raw);
  // A frame is two channels of two bytes, so 5120 frames make 20480 bytes.
  ASSERT_EQ(bytes.size(), rendered * 4) << "every rendered period reached the file";
  // The stride shares no factor with 256, so the checks fall at shifting offsets within the
  // periods: 0, 97, 194, then 35 in the next one.
  for (std::uint64_t f = 0; f < rendered; f += 97) {
    std::int16_t left = 0;
    std::int16_t right = 0;
    // Samples are interleaved: frame 97 has its left sample at byte 388 and its right one, the
    // negated ramp, at byte 390.
    std::memcpy(&left, &bytes[4 * f], 2);
    std::memcpy(&right, &bytes[4 * f + 2], 2);
    ASSERT_EQ(left, convert_sample<std::int16_t>(testing::RampRenderer::ramp_value(f))) << "frame " << f;
    ASSERT_EQ(right, convert_sample<std::int16_t>(-testing::RampRenderer::ramp_value(f))) << "frame " << f;
  }
}

}  // namespace
}  // namespace audio_out_core
